#pragma once
// Receives the host's menu and command actions, registered with IActionService. The
// extension hands it out only through that registration. VST world.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IActionHandler : public FUnknown {
public:
    // {754DDEB5-06EF-4BFE-A31C-13D8B2A812A6}
    static constexpr TUID iid = QB_TUID(0x754DDEB5, 0x06EF4BFE, 0xA31C13D8, 0xB2A812A6);
    // An action of category (for instance "Devices") and name. With query set the host only
    // asks whether the action exists. kResultOk when it is the handler's action (and, unless
    // a query, was carried out), kResultFalse otherwise. [main-thread]
    virtual tresult onAction(const char8* category, const char8* name, TBool query) = 0;
};

} // namespace Kolvarden
