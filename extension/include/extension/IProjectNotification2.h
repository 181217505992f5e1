#pragma once
// The host's project life-cycle notifications, registered with
// IProjectNotificationService; the argument is the project object. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IProjectNotification2 : public FUnknown {
public:
    // {7A43C28E-BAC2-48D1-B72D-1AA220FEBF10}
    static constexpr TUID iid = QB_TUID(0x7A43C28E, 0xBAC248D1, 0xB72D1AA2, 0x20FEBF10);
    // The project became the current one.
    virtual void projectAttached(FUnknown* project) = 0;
    virtual void projectWillClose(FUnknown* project) = 0;
    virtual void projectWillLoad(FUnknown* project) = 0;
    virtual void projectClosed(FUnknown* project) = 0;
    // The host asks whether the project has unsaved changes of the extension's; the
    // extension marks the project modified itself. Answers kResultOk.
    virtual tresult checkProjectModified(FUnknown* project) = 0;
    // Sent by the host on occasions the extension has no use for.
    virtual void projectNotified(FUnknown* project) = 0;
};

} // namespace Kolvarden
