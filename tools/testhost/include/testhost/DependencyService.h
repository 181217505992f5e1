#pragma once
// The host's dependency service: dependents of a host object hear its changes through
// IDependent::update. Objects are told apart by their FUnknown identity; changes are
// delivered at once (triggerUpdates) or at the next flush (deferUpdates). Dependents may
// add and remove dependents during a delivery (DispatchList rules). [main-thread]

#include <memory>
#include <utility>
#include <vector>

#include "sdk/base/IUpdateHandler.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class DependencyService : public HostObject<Kolvarden::IUpdateHandler> {
public:
    explicit DependencyService(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }

    Kolvarden::tresult addDependent(Kolvarden::FUnknown* object, Kolvarden::IDependent* dependent) override;
    Kolvarden::tresult removeDependent(
        Kolvarden::FUnknown* object, Kolvarden::IDependent* dependent) override;
    Kolvarden::tresult triggerUpdates(Kolvarden::FUnknown* object, Kolvarden::int32 message) override;
    Kolvarden::tresult deferUpdates(Kolvarden::FUnknown* object, Kolvarden::int32 message) override;

    // Delivers the deferred changes in the order they were deferred; the number delivered.
    int flushDeferred();
    // The host's own way to announce a change (not logged as a module call).
    int notify(Kolvarden::FUnknown* object, Kolvarden::int32 message);
    size_t dependentCount(Kolvarden::FUnknown* object) const;

private:
    using Link = std::pair<Kolvarden::FUnknown*, Kolvarden::IDependent*>;
    std::shared_ptr<CallLog> log_;
    DispatchList<Link> links_;
    std::vector<std::pair<Kolvarden::FUnknown*, Kolvarden::int32>> deferred_;
};

} // namespace qb::testhost
