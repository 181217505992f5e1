#pragma once
// The host's object manager, reached through IZRPXHostAccess: creates objects of the classes
// that loaded modules registered with the host, found by a key and a value ("UID" and the
// class id as 32 hex digits). VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IZRPXObjectManager : public FUnknown {
public:
    // {7EA3DDA1-0790-4977-97A4-8588C1B71185}
    static constexpr TUID iid = QB_TUID(0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185);
    // Slots 3 and 4: operations of the host that this system never calls; a host answers
    // kNotImplemented.
    virtual tresult reservedSlot3() = 0;
    virtual tresult reservedSlot4() = 0;
    // A new object of the class whose attribute `key` has `value`, with one reference for the
    // caller; null when there is none or it cannot be made.
    virtual FUnknown* createObject(const char8* key, const char8* value) = 0;
    // Gives back an object made by createObject (its reference is released).
    virtual tresult releaseObject(FUnknown* object) = 0;
};

} // namespace Kolvarden
