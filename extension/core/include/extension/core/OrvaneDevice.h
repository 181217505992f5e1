#pragma once
// The audio-hardware device the host lists in its device set-up under the extension's device
// name: its type is "Hardware", and asking for its set-up opens the extension's
// hardware-setup window. [main-thread]

#include "extension/IPlugDevice.h"
#include "extension/base/RefCounted.h"
#include "sdk/vst/IPluginBase.h"

namespace qb::extension {

class OrvaneDevice final : public RefCountedUnknown<Answers<Kolvarden::IPluginBase, Kolvarden::IPlugDevice>> {
public:
    // A new device, one reference for the caller.
    static Kolvarden::FUnknown* createInstance(void* context);

    Kolvarden::tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
    Kolvarden::tresult terminate() override { return Kolvarden::kResultOk; }

    const Kolvarden::char8* getDeviceType() override { return "Hardware"; }
    void deviceAttached() override { }
    void deviceDetached(Kolvarden::FUnknown*) override { }
    void setDeviceContext(Kolvarden::FUnknown*) override { }
    Kolvarden::tresult getDeviceAttribute(const Kolvarden::char8*, Kolvarden::FUnknown*) override
    {
        return Kolvarden::kResultFalse;
    }
    Kolvarden::tresult canHandle(const Kolvarden::char8*) override { return Kolvarden::kResultFalse; }
    Kolvarden::tresult isDeviceBusy() override { return Kolvarden::kResultOk; }
    // Asks the central object for its hardware-setup window (it opens, or comes to the front,
    // on the next idle pass); kResultOk, also without a central object.
    Kolvarden::tresult openSetupWindow() override;
    Kolvarden::TBool isDeviceEnabled(Kolvarden::int32) override { return 1; }
    Kolvarden::TBool isDeviceVisible(Kolvarden::int32) override { return 1; }

private:
    OrvaneDevice() = default;
    ~OrvaneDevice() = default;
};

} // namespace qb::extension
