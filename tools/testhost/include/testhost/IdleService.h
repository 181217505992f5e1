#pragma once
// The host's idle service: the harness pumps rounds in which every registered handler's
// onIdle runs, on the harness's thread (the host's GUI thread). Handlers may register and
// unregister handlers during a round (DispatchList rules). [main-thread]

#include <memory>
#include <vector>

#include "extension/IIdleService.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class IdleService : public HostObject<Kolvarden::IIdleService> {
public:
    explicit IdleService(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }

    Kolvarden::tresult addIdleHandler(Kolvarden::IIdleHandler* handler) override;
    Kolvarden::tresult removeIdleHandler(Kolvarden::IIdleHandler* handler) override;

    // One round; the number of handlers called.
    int tick();
    // The rounds run so far.
    int rounds() const { return rounds_; }
    size_t handlerCount() const { return handlers_.size(); }
    // The handlers registered now, in order.
    std::vector<Kolvarden::IIdleHandler*> handlers() const { return handlers_.items(); }

private:
    std::shared_ptr<CallLog> log_;
    DispatchList<Kolvarden::IIdleHandler*> handlers_;
    int rounds_ = 0;
};

} // namespace qb::testhost
