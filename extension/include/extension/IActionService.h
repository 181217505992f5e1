#pragma once
// The host's action service, from the service locator: it offers each action to every
// registered handler, in registration order. Registration rules as IIdleService. VST world.
// [main-thread]

#include "extension/IActionHandler.h"

namespace Kolvarden {

class IActionService : public FUnknown {
public:
    // {762F3F61-11D1-4115-92F9-7AC6F239460F}
    static constexpr TUID iid = QB_TUID(0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F);
    virtual tresult registerActionHandler(IActionHandler* handler) = 0;
    virtual tresult unregisterActionHandler(IActionHandler* handler) = 0;
};

} // namespace Kolvarden
