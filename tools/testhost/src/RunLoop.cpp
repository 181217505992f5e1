/*
 * Stands in for a desktop event loop: it holds timers and file descriptor watches and calls their
 * handlers, either in steps of a ManualClock through advance or for a span of its own clock
 * through pumpFor. A registered handler is referenced until it is unregistered or the loop is
 * destroyed. The mutex guards both lists, but callbacks and releases run outside it, so a handler
 * may register or unregister from within its callback.
 */
#include "testhost/RunLoop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qb::testhost {

using namespace Kolvarden;

std::uint64_t SteadyClock::nowMs() const
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RunLoop::RunLoop(const Clock& clock)
    : clock_(clock)
{
}

RunLoop::~RunLoop()
{
    for (Timer& t : timers_)
        t.handler->release();
    for (Watch& w : watches_)
        w.handler->release();
}

void RunLoop::onReleased(uint32 left)
{
    // `left` above the host's own count means that somebody else still holds the loop. With one
    // host reference, a drop to 1 while a timer is registered is counted; a drop to 2 is not.
    if (int(left) > hostReferences_.load())
        return;
    std::lock_guard guard(mutex_);
    if (!timers_.empty() || !watches_.empty())
        ++releasedWhileRegistered_;
}

tresult RunLoop::registerEventHandler(IEventHandler* handler, int fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    std::lock_guard guard(mutex_);
    // One entry per handler, even for another descriptor, because unregistering goes by the
    // handler alone.
    for (const Watch& w : watches_)
        if (w.handler == handler)
            return kInvalidArgument;
    handler->addRef();
    watches_.push_back({ handler, fd });
    ++registrations_;
    return kResultOk;
}

tresult RunLoop::unregisterEventHandler(IEventHandler* handler)
{
    IEventHandler* dropped = nullptr;
    {
        std::lock_guard guard(mutex_);
        auto it = std::find_if(
            watches_.begin(), watches_.end(), [&](const Watch& w) { return w.handler == handler; });
        if (it == watches_.end())
            return kResultFalse;
        dropped = it->handler;
        watches_.erase(it);
    }
    // Released after the lock is gone: the last release may destroy the handler, and its
    // destructor may call this loop again.
    dropped->release();
    return kResultOk;
}

tresult RunLoop::registerTimer(ITimerHandler* handler, uint64 milliseconds)
{
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    if (refuseTimers_)
        return kResultFalse;
    std::lock_guard guard(mutex_);
    for (const Timer& t : timers_)
        if (t.handler == handler)
            return kInvalidArgument;
    handler->addRef();
    // The first tick comes a full period from now, not at once.
    timers_.push_back({ handler, milliseconds, clock_.nowMs() + milliseconds });
    ++registrations_;
    return kResultOk;
}

tresult RunLoop::unregisterTimer(ITimerHandler* handler)
{
    ITimerHandler* dropped = nullptr;
    {
        std::lock_guard guard(mutex_);
        auto it = std::find_if(
            timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
        if (it == timers_.end())
            return kResultFalse;
        dropped = it->handler;
        timers_.erase(it);
    }
    dropped->release();
    return kResultOk;
}

bool RunLoop::quiet() const
{
    std::vector<pollfd> fds;
    {
        std::lock_guard guard(mutex_);
        for (const Watch& w : watches_)
            fds.push_back({ w.fd, POLLIN, 0 });
    }
    // A timeout of 0 makes poll look without waiting. A failing poll returns -1 and so counts as
    // not quiet.
    return fds.empty() || poll(fds.data(), fds.size(), 0) == 0;
}

int RunLoop::runDue()
{
    std::vector<ITimerHandler*> due;
    {
        std::lock_guard guard(mutex_);
        std::uint64_t now = clock_.nowMs();
        for (Timer& t : timers_)
            if (t.due <= now) {
                // The extra reference keeps the handler alive until its call below, even if
                // another handler unregisters it first.
                t.handler->addRef();
                due.push_back(t.handler);
                // Counted from now, not from the missed time, so a long pause gives one tick and
                // no burst. With period 10 and due at 10, a call at 35 ticks once and sets 45.
                t.due = now + t.period;
            }
    }
    for (ITimerHandler* h : due) {
        h->onTimer();
        h->release();
    }
    ticks_ += int(due.size());
    return int(due.size());
}

// `clock` must be the one the loop was built with, since runDue reads that one. Moving 25 ms in
// steps of 10 goes 10, 10, 5, with a round of timers before the first step and after each.
int RunLoop::advance(ManualClock& clock, std::uint64_t ms, std::uint64_t stepMs)
{
    int ticks = runDue();
    // A step of 0 would never use up `ms`.
    stepMs = std::max<std::uint64_t>(stepMs, 1);
    while (ms > 0) {
        std::uint64_t step = std::min(ms, stepMs);
        clock.advance(step);
        ms -= step;
        ticks += runDue();
    }
    return ticks;
}

// The clock has to move on during the loop, or `until` has to end it. With `ms` 0 nothing runs.
int RunLoop::pumpFor(std::uint64_t ms, const std::function<bool()>& until)
{
    int ticks = 0;
    std::uint64_t end = clock_.nowMs() + ms;
    while (clock_.nowMs() < end) {
        ticks += runDue();
        if (until && until())
            break;
        std::vector<Watch> watches;
        {
            std::lock_guard guard(mutex_);
            // A referenced copy, so callbacks may change the real list while this one is walked.
            watches = watches_;
            for (Watch& w : watches)
                w.handler->addRef();
        }
        std::vector<pollfd> fds;
        for (const Watch& w : watches)
            fds.push_back({ w.fd, POLLIN, 0 });
        // Either branch waits about a millisecond at most, so timers stay on time without a busy
        // loop. Any event poll reports, a hang-up included, reaches the handler.
        if (fds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else if (poll(fds.data(), fds.size(), 1) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents)
                    watches[i].handler->onFDIsSet(watches[i].fd);
        for (Watch& w : watches)
            w.handler->release();
    }
    return ticks;
}

int RunLoop::timerCount() const
{
    std::lock_guard guard(mutex_);
    return int(timers_.size());
}

int RunLoop::eventHandlerCount() const
{
    std::lock_guard guard(mutex_);
    return int(watches_.size());
}

} // namespace qb::testhost
