#pragma once
// An audio-hardware device object that a module provides to the host's device set-up: the
// host creates it from the module's class when the module adds a device of that class to
// the device registry. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IPlugDevice : public FUnknown {
public:
    // {6548D671-997A-4EA5-9B33-6A6FB3E93B50}
    static constexpr TUID iid = QB_TUID(0x6548D671, 0x997A4EA5, 0x9B336A6F, 0xB3E93B50);
    // The device's type text.
    virtual const char8* getDeviceType() = 0;
    // The host's other device operations; what a device answers is listed with each.
    virtual void deviceAttached() = 0;
    virtual void deviceDetached(FUnknown* context) = 0;
    virtual void setDeviceContext(FUnknown* context) = 0;
    virtual tresult getDeviceAttribute(const char8* name, FUnknown* value) = 0;
    virtual tresult canHandle(const char8* kind) = 0;
    virtual tresult isDeviceBusy() = 0;
    // The user asked for the device's set-up window. kResultOk.
    virtual tresult openSetupWindow() = 0;
    virtual TBool isDeviceEnabled(int32 index) = 0;
    virtual TBool isDeviceVisible(int32 index) = 0;
};

} // namespace Kolvarden
