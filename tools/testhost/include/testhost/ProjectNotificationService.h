#pragma once
// The host's project-notification service: the harness sends the project life-cycle
// notifications to the registered objects (DispatchList rules). [main-thread]

#include <memory>

#include "extension/IProjectNotificationService.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class ProjectNotificationService : public HostObject<Kolvarden::IProjectNotificationService> {
public:
    enum class Event { Attached, WillClose, WillLoad, Closed, CheckModified, Notified };

    explicit ProjectNotificationService(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }

    Kolvarden::tresult registerProjectNotification(Kolvarden::IProjectNotification2* notification) override;
    Kolvarden::tresult unregisterProjectNotification(Kolvarden::IProjectNotification2* notification) override;

    // Sends one notification about project to every registered object; the number told.
    int send(Event event, Kolvarden::FUnknown* project);
    size_t notificationCount() const { return notifications_.size(); }

private:
    std::shared_ptr<CallLog> log_;
    DispatchList<Kolvarden::IProjectNotification2*> notifications_;
};

} // namespace qb::testhost
