/*
 * Keeps a set of idle handlers and runs them on demand: each tick is one round that logs and then
 * calls the handlers, and returns the number forEach reports.
 */
#include "testhost/IdleService.h"

#include "testhost/Registration.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult IdleService::addIdleHandler(IIdleHandler* handler)
{
    return registerIn(handlers_, handler, *log_, "idle.addIdleHandler");
}

tresult IdleService::removeIdleHandler(IIdleHandler* handler)
{
    return unregisterFrom(handlers_, handler, *log_, "idle.removeIdleHandler");
}

int IdleService::tick()
{
    ++rounds_;
    return handlers_.forEach([&](IIdleHandler* handler) {
        log_->add(log_->label(handler) + ".onIdle");
        handler->onIdle();
    });
}

} // namespace qb::testhost
