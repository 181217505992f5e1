#pragma once
// A periodic callback on the host's GUI thread, registered with IIdleService. VST world.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IIdleHandler : public FUnknown {
public:
    // {D70BBB58-C805-45B8-AB82-64180B673A84}
    static constexpr TUID iid = QB_TUID(0xD70BBB58, 0xC80545B8, 0xAB826418, 0x0B673A84);
    // [main-thread]
    virtual void onIdle() = 0;
};

} // namespace Kolvarden
