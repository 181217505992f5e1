#pragma once
// The interface through which the host side asks an effect plug-in's controller to connect
// its component to the host extension's service. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IExternalEffectUsingZRPX : public FUnknown {
public:
    // {07938E89-BA0D-4CA8-8C72-86ABA9DDA95B}
    static constexpr TUID iid = QB_TUID(0x07938E89, 0xBA0D4CA8, 0x8C7286AB, 0xA9DDA95B);
    virtual tresult connectService() = 0;
    // Writes the interface version (1.0); 0.
    virtual tresult getVersion(float* version) = 0;
};

} // namespace Kolvarden
