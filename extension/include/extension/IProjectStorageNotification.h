#pragma once
// Called by a host project just before it saves, so that the extension writes its section
// into the project's attributes. Registered with the project itself. VST world.
// [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IProjectStorageNotification : public FUnknown {
public:
    // {D361D332-604A-4DF7-83B1-7B91A35184DB}
    static constexpr TUID iid = QB_TUID(0xD361D332, 0x604A4DF7, 0x83B17B91, 0xA35184DB);
    virtual void onProjectStorage(FUnknown* project) = 0;
};

} // namespace Kolvarden
