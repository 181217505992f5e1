/*
 * Keeps one table per kind of handler, where each entry holds a Qt object and one reference that
 * registration takes and unregistration or the destructor gives back. Qt's event loop reports
 * expiry or readability, and a lambda passes it straight to the handler. Unregistering silences
 * the Qt object at once but leaves its deletion to the event loop, since the call may come from
 * that object's own signal.
 */
#include "QtRunLoop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <limits>

#include "sdk/base/IPtr.h"

namespace qb::fxeditors {

using namespace Kolvarden;

QtRunLoop::QtRunLoop()
    : owner_(std::make_unique<QObject>())
{
}

QtRunLoop::~QtRunLoop()
{
    // The Qt object goes before the reference, so that no signal can reach a released handler.
    for (auto& [handler, timer] : timers_) {
        delete timer;
        handler->release();
    }
    for (auto& [handler, notifier] : watches_) {
        delete notifier;
        handler->release();
    }
}

tresult QtRunLoop::registerTimer(ITimerHandler* handler, uint64 milliseconds)
{
    if (!handler || timers_.count(handler))
        return kInvalidArgument;
    auto* timer = new QTimer(owner_.get());
    // QTimer counts in int: 3000000000 ms becomes 2147483647 instead of wrapping to a negative
    // interval.
    timer->setInterval(int(std::min<uint64>(milliseconds, uint64(std::numeric_limits<int>::max()))));
    QObject::connect(timer, &QTimer::timeout, timer, [handler] {
        // The handler may unregister itself (and drop its last other reference) in the call.
        IPtr<ITimerHandler> keep(handler);
        handler->onTimer();
    });
    handler->addRef();
    timers_[handler] = timer;
    timer->start();
    return kResultOk;
}

tresult QtRunLoop::unregisterTimer(ITimerHandler* handler)
{
    auto it = timers_.find(handler);
    if (it == timers_.end())
        return kResultFalse;
    it->second->stop();
    // Not deleted here: this may run inside the timer's own signal.
    it->second->deleteLater();
    // The entry goes before the reference, since release may destroy the handler.
    timers_.erase(it);
    handler->release();
    return kResultOk;
}

tresult QtRunLoop::registerEventHandler(IEventHandler* handler, int fd)
{
    if (!handler || fd < 0 || watches_.count(handler))
        return kInvalidArgument;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler, fd] {
        IPtr<IEventHandler> keep(handler);
        handler->onFDIsSet(fd);
    });
    handler->addRef();
    watches_[handler] = notifier;
    return kResultOk;
}

tresult QtRunLoop::unregisterEventHandler(IEventHandler* handler)
{
    auto it = watches_.find(handler);
    if (it == watches_.end())
        return kResultFalse;
    it->second->setEnabled(false);
    it->second->deleteLater();
    watches_.erase(it);
    handler->release();
    return kResultOk;
}

} // namespace qb::fxeditors
