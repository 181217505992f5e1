#pragma once
// Told once each time the extension starts setting up the device. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IDeviceSetupCall : public FUnknown {
public:
    // {80AF7385-702A-490F-BB9D-43614AED0F44}
    static constexpr TUID iid = QB_TUID(0x80AF7385, 0x702A490F, 0xBB9D4361, 0x4AED0F44);
    virtual tresult deviceSetupStarting() = 0;
};

} // namespace Kolvarden
