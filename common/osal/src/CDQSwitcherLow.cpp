#include "osal/CDQSwitcherLow.h"

#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"
#include "osal/CDQSwitcherHandler.h"
#include "osal/CDQThread.h"
#include "osal/ObjectFolder.h"
#include "osal/StartThread.h"

#include <cerrno>
#include <chrono>
#include <thread>

CDQSwitcherLow::CDQSwitcherLow()
    : thread_(new CDQThread)
    , request_(new CDQEvent)
    , mutex_(new CDQMutex)
    , wake_(new CDQEvent)
{
    request_->create(kSwitchRequestEventName, false);
    // Without the mutex the device never comes: why, in the words its own attempt reported,
    // rather than blaming another application for it.
    qb::osal::takeThreadRefusal();
    if (!mutex_->create(kSwitchMutexName)) {
        problem_ = qb::osal::takeThreadRefusal();
        if (problem_.empty())
            problem_ = "the device hand-over mutex could not be made";
    }
    // Manual reset: once stop() set it, every later pause returns at once.
    wake_->create(nullptr, true);
}

CDQSwitcherLow::~CDQSwitcherLow()
{
    stop();
}

bool CDQSwitcherLow::start(CDQSwitcherHandler* handler)
{
    if (running_) {
        delete handler; // it was handed over; the running thread keeps its own
        return false;
    }
    handler_ = handler;
    if (!handler_ || !thread_)
        return false;
    // Only a thread that really runs may be waited for: a failed start would leave stop()
    // waiting for ever.
    if (!thread_->start(&CDQSwitcherLow::threadProc, this)) {
        problem_ = qb::osal::threadStartFailure("the device hand-over", errno);
        qb::osal::reportRefusal(problem_);
        return false;
    }
    running_ = true;
    return true;
}

void CDQSwitcherLow::stop()
{
    if (running_) {
        stop_ = true;
        if (handler_)
            handler_->onStopRequested();
        wake_->set();
        // Blocks instead of spinning: the thread notices the flag within one wait step.
        thread_->join(DQ_INFINITE);
        running_ = false;
    }
    delete thread_;
    thread_ = nullptr;
    delete mutex_;
    mutex_ = nullptr;
    delete request_;
    request_ = nullptr;
    delete wake_;
    wake_ = nullptr;
    delete handler_;
    handler_ = nullptr;
}

std::uint32_t CDQSwitcherLow::threadProc(void* switcher)
{
    static_cast<CDQSwitcherLow*>(switcher)->run();
    return 0;
}

void CDQSwitcherLow::pause(std::uint32_t ms)
{
    if (wake_->wait(ms) == DQ_WAIT_FAILED)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CDQSwitcherLow::run()
{
    while (!stop_) {
        handler_->beforeAcquire();
        bool owned = false;
        while (!stop_) {
            const std::uint32_t result = mutex_->lock(kSwitchWaitStepMs);
            // An abandoned mutex (its owner died) is owned by us now, once: counting it as
            // not owned would lock it a second time, and one unlock would never free it.
            if (result == DQ_WAIT_OBJECT_0 || result == DQ_WAIT_ABANDONED) {
                owned = true;
                break;
            }
            if (result != DQ_WAIT_TIMEOUT)
                pause(kSwitchWaitStepMs); // a failing object must not spin
        }
        if (stop_) {
            // Taken just as the stop came: give it back rather than leave it abandoned.
            if (owned)
                mutex_->unlock();
            break;
        }
        handler_->onAcquired();
        while (!stop_) {
            const std::uint32_t result = request_->wait(kSwitchWaitStepMs);
            if (result == DQ_WAIT_OBJECT_0)
                break;
            if (result != DQ_WAIT_TIMEOUT)
                pause(kSwitchWaitStepMs);
        }
        // Also on stop: the owner hands over before it lets go.
        handler_->onRequested();
        mutex_->unlock();
        if (stop_)
            break;
        handler_->afterRelease();
        pause(kSwitchPauseMs);
    }
    done_ = true;
}
