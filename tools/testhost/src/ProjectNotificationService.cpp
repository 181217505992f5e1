/*
 * Passes project events on to the registered listeners: send walks the listener list, logs the
 * delivery and calls the one method that belongs to the event.
 */
#include "testhost/ProjectNotificationService.h"

#include "testhost/Registration.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult ProjectNotificationService::registerProjectNotification(IProjectNotification2* notification)
{
    return registerIn(notifications_, notification, *log_, "projects.registerProjectNotification");
}

tresult ProjectNotificationService::unregisterProjectNotification(IProjectNotification2* notification)
{
    return unregisterFrom(notifications_, notification, *log_, "projects.unregisterProjectNotification");
}

int ProjectNotificationService::send(Event event, FUnknown* project)
{
    // Indexed by int(event), so the order here must match the values of Event. A new event needs
    // both a name here and a case below.
    static constexpr const char* kNames[] = { "projectAttached", "projectWillClose", "projectWillLoad",
        "projectClosed", "checkProjectModified", "projectNotified" };
    return notifications_.forEach([&](IProjectNotification2* n) {
        // With two listeners one event writes two lines, each just before its own call, so what a
        // listener logs follows its own line.
        log_->add(log_->label(n) + "." + kNames[int(event)] + " " + log_->label(project));
        switch (event) {
        case Event::Attached:
            n->projectAttached(project);
            break;
        case Event::WillClose:
            n->projectWillClose(project);
            break;
        case Event::WillLoad:
            n->projectWillLoad(project);
            break;
        case Event::Closed:
            n->projectClosed(project);
            break;
        case Event::CheckModified:
            n->checkProjectModified(project);
            break;
        case Event::Notified:
            n->projectNotified(project);
            break;
        }
    });
}

} // namespace qb::testhost
