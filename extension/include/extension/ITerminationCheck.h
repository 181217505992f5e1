#pragma once
// The host's question before the extension shuts down while it holds the device. VST world.
// [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class ITerminationCheck : public FUnknown {
public:
    // {1BC82887-0EE8-4A33-8981-D81E7B58EC93}
    static constexpr TUID iid = QB_TUID(0x1BC82887, 0x0EE84A33, 0x8981D81E, 0x7B58EC93);
    // True: terminate now; false: not now (the host asks again later).
    virtual TBool mayTerminate() = 0;
};

} // namespace Kolvarden
