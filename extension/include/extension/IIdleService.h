#pragma once
// The host's idle service, from the service locator: it calls every registered handler
// periodically on the GUI thread. Handlers may add or remove handlers (themselves included)
// from inside onIdle: a handler removed during a round is not called again, one added
// during a round is first called in the next. The host keeps no reference to a handler.
// VST world. [main-thread]

#include "extension/IIdleHandler.h"

namespace Kolvarden {

class IIdleService : public FUnknown {
public:
    // {9E871847-F1AB-4776-A06C-6F945D7FDD4D}
    static constexpr TUID iid = QB_TUID(0x9E871847, 0xF1AB4776, 0xA06C6F94, 0x5D7FDD4D);
    // kResultOk; kResultFalse when it is already registered; kInvalidArgument for null.
    virtual tresult addIdleHandler(IIdleHandler* handler) = 0;
    // kResultOk; kResultFalse when it was not registered.
    virtual tresult removeIdleHandler(IIdleHandler* handler) = 0;
};

} // namespace Kolvarden
