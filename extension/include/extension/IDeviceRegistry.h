#pragma once
// The host's device registry: the devices the host shows (its mixer "VST Mixer" with the
// child "Channels", and devices that modules add). VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IDeviceRegistry : public FUnknown {
public:
    // {A2370BD2-DF0D-4030-90A6-5AA57A3F3172}
    static constexpr TUID iid = QB_TUID(0xA2370BD2, 0xDF0D4030, 0x90A65AA5, 0x7A3F3172);
    // The device with exactly that name, with one reference for the caller; null when none.
    virtual FUnknown* findDevice(const char8* name) = 0;
    // The host creates a device of a class a loaded module registered (IPluginBase,
    // initialised with the host context) and shows it under the name. kResultFalse when the
    // class is unknown, the name taken or initialisation fails.
    virtual tresult addDevice(const TUID classId, const char8* name) = 0;
    // Removes (and terminates) a device added by addDevice; kResultFalse when unknown.
    virtual tresult removeDevice(FUnknown* device) = 0;
};

} // namespace Kolvarden
