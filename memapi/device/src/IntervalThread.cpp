#include "memapi/device/IntervalThread.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "memapi/device/WorkerThreadHandle.h"

namespace qb::mem {

namespace {

// The worker object whose loop runs on this thread, if any.
thread_local const IntervalThread* t_current = nullptr;

} // namespace

IntervalThread::IntervalThread(
    int32_t intervalMs, const char* prefix, std::function<void(const char*, bool)> onThreadState)
    : interval_(intervalMs)
    , prefix_(prefix)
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
    if (handle_)
        return true;
    auto handle = std::make_unique<WorkerThreadHandle>(&IntervalThread::threadProc, this);
    if (!handle->started())
        return false;
    handle_ = std::move(handle);
    if (onThreadState_)
        onThreadState_(prefix_, true);
    return true;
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
