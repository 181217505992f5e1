#include "memapi/device/IntervalThread.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "memapi/device/WorkerThreadHandle.h"
#include "osal/StartThread.h"

namespace qb::mem {

namespace {

// The worker object whose loop runs on this thread, if any.
thread_local const IntervalThread* t_current = nullptr;

} // namespace

IntervalThread::IntervalThread(int32_t intervalMs, const char* prefix, const char* purpose,
    std::function<void(const char*, bool)> onThreadState)
    : interval_(intervalMs)
    , prefix_(prefix)
    , purpose_(purpose)
    , onThreadState_(std::move(onThreadState))
{
    char name[256];
    std::snprintf(name, sizeof name, "%s-%p", prefix, static_cast<void*>(this));
    name_ = name;
    // Unnamed: the events of one server object must never be shared with another process.
    event_.create(nullptr, false);
}

IntervalThread::~IntervalThread()
{
    stop();
}

bool IntervalThread::start()
{
    {
        // Under the lock that stop() sets its flag with: a thread started once stop() has begun
        // would never be joined.
        std::lock_guard guard(lock_);
        if (stop_)
            return false;
        if (handle_)
            return true;
        std::unique_ptr<WorkerThreadHandle> handle;
        try {
            handle = std::make_unique<WorkerThreadHandle>(&IntervalThread::threadProc, this);
        } catch (const std::bad_alloc&) {
            startError_ = ENOMEM;
            return false;
        }
        if (!handle->started()) {
            startError_ = handle->error();
            return false;
        }
        startError_ = 0;
        handle_ = std::move(handle);
    }
    if (onThreadState_)
        onThreadState_(prefix_, true);
    return true;
}

bool IntervalThread::retryStart()
{
    return startError_ == 0 || start();
}

std::string IntervalThread::startProblem() const
{
    const int error = startError_;
    return error == 0 ? std::string() : qb::osal::threadStartFailure(purpose_, error);
}

void IntervalThread::stop()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    if (!handle_)
        return;
    event_.set();
    handle_->join();
    handle_.reset();
    if (onThreadState_)
        onThreadState_(prefix_, false);
}

void IntervalThread::wake()
{
    event_.set();
}

bool IntervalThread::onThisThread() const
{
    return t_current == this;
}

bool IntervalThread::stopping()
{
    std::lock_guard guard(lock_);
    return stop_;
}

uint32_t IntervalThread::threadProc(void* self)
{
    auto* t = static_cast<IntervalThread*>(self);
    t_current = t;
    const uint32_t wait = t->interval_ < 0 ? DQ_INFINITE : static_cast<uint32_t>(t->interval_);
    for (;;) {
        {
            std::lock_guard guard(t->lock_);
            if (t->stop_)
                return 0;
        }
        t->run();
        // A failed wait would return at once and spin; pace the loop instead.
        if (t->event_.wait(wait) == DQ_WAIT_FAILED)
            std::this_thread::sleep_for(std::chrono::milliseconds(t->interval_ < 0 ? 20 : t->interval_));
    }
}

} // namespace qb::mem
