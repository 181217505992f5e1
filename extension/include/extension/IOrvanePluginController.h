#pragma once
// The interface through which an effect plug-in's component reaches its controller's effect.
// VST world. [main-thread]

#include "sdk/base/FUnknown.h"

class OEffect;

namespace Kolvarden {

class IOrvanePluginController : public FUnknown {
public:
    // {19FB474E-0B3E-427C-9D84-628076349191}
    static constexpr TUID iid = QB_TUID(0x19FB474E, 0x0B3E427C, 0x9D846280, 0x76349191);
    // The effect the controller currently works on; null before it was connected.
    virtual OEffect* getEffect() = 0;
};

} // namespace Kolvarden
