/*
 * Passes port changes to the registered listeners and messages to the dependency object, while the
 * shared registration helpers keep the listener list.
 */
#include "testhost/PortRegistry.h"

#include "testhost/Registration.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult PortRegistry::registerNotification(IPortRegistryNotification* notification)
{
    return registerIn(notifications_, notification, *log_, "ports.registerNotification");
}

tresult PortRegistry::unregisterNotification(IPortRegistryNotification* notification)
{
    return unregisterFrom(notifications_, notification, *log_, "ports.unregisterNotification");
}

int PortRegistry::portChanged(IPort* port)
{
    return notifications_.forEach([&](IPortRegistryNotification* notification) {
        // Logged before the call, so whatever the listener logs in turn follows this line.
        log_->add(log_->label(notification) + ".onPortsChanged " + log_->label(port));
        notification->onPortsChanged(port);
    });
}

int PortRegistry::announce(int32 message)
{
    // Without a dependency object the message goes nowhere and the result is 0.
    return dependencies_ ? dependencies_->notify(static_cast<IPortRegistry*>(this), message) : 0;
}

} // namespace qb::testhost
