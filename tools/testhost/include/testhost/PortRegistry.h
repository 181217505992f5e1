#pragma once
// The host's port registry: the harness reports changed ports to the registered
// notifications (DispatchList rules) and announces changes to the registry's dependents
// through the dependency service. [main-thread]

#include <memory>

#include "extension/IPortRegistry.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/DependencyService.h"
#include "testhost/DispatchList.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class PortRegistry : public HostObject<Kolvarden::IPortRegistry> {
public:
    PortRegistry(std::shared_ptr<CallLog> log, DependencyService* dependencies)
        : log_(std::move(log))
        , dependencies_(dependencies)
    {
    }

    Kolvarden::tresult registerNotification(Kolvarden::IPortRegistryNotification* notification) override;
    Kolvarden::tresult unregisterNotification(Kolvarden::IPortRegistryNotification* notification) override;

    // Tells every notification about the port; the number told.
    int portChanged(Kolvarden::IPort* port);
    // IDependent::update(registry, message) to the registry's dependents; the number told.
    int announce(Kolvarden::int32 message);
    size_t notificationCount() const { return notifications_.size(); }

private:
    std::shared_ptr<CallLog> log_;
    Kolvarden::IPtr<DependencyService> dependencies_;
    DispatchList<Kolvarden::IPortRegistryNotification*> notifications_;
};

} // namespace qb::testhost
