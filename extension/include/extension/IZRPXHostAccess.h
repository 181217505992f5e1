#pragma once
// The host's service locator, answered by the host context that the host hands to
// IPluginBase::initialize. VST world: FUnknown-based, ids are TUIDs. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IZRPXHostAccess : public FUnknown {
public:
    // {EEC89683-80DB-4336-9177-273E138A763B}
    static constexpr TUID iid = QB_TUID(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B);
    // The host's service for interface id, with one reference for the caller: kResultOk and
    // *obj set, or another result and *obj null when the host has no such service.
    virtual tresult getInterface(const TUID id, void** obj) = 0;
};

} // namespace Kolvarden
