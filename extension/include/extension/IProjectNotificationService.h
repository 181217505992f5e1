#pragma once
// The host's project-notification service, from the service locator. Registration rules as
// IIdleService. VST world. [main-thread]

#include "extension/IProjectNotification2.h"

namespace Kolvarden {

class IProjectNotificationService : public FUnknown {
public:
    // {3D7C2813-8ABF-4AAE-A23A-11BF37214C36}
    static constexpr TUID iid = QB_TUID(0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36);
    virtual tresult registerProjectNotification(IProjectNotification2* notification) = 0;
    virtual tresult unregisterProjectNotification(IProjectNotification2* notification) = 0;
};

} // namespace Kolvarden
