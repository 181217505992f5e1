#include "memapi/device/IntervalThread.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "memapi/device/WorkerThreadHandle.h"

namespace memapi {

namespace {

// The worker object whose loop runs on this thread, if any.
thread_local const IntervalThread* t_current = nullptr;

} // namespace

IntervalThread::IntervalThread(
    int32_t intervalMs, const char* prefix, std::function<void(const char*, bool)> onThreadState)
    : m_interval(intervalMs)
    , m_prefix(prefix)
    , m_onThreadState(std::move(onThreadState))
{
    char name[256];
    std::snprintf(name, sizeof name, "%s-%p", prefix, static_cast<void*>(this));
    m_name = name;
    // Unnamed: the events of one server object must never be shared with another process.
    m_event.create(nullptr, false);
}

IntervalThread::~IntervalThread()
{
    stop();
}

bool IntervalThread::start()
{
    if (m_handle)
        return true;
    auto handle = std::make_unique<WorkerThreadHandle>(&IntervalThread::threadProc, this);
    if (!handle->started())
        return false;
    m_handle = std::move(handle);
    if (m_onThreadState)
        m_onThreadState(m_prefix, true);
    return true;
}

void IntervalThread::stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    if (!m_handle)
        return;
    m_event.set();
    m_handle->join();
    m_handle.reset();
    if (m_onThreadState)
        m_onThreadState(m_prefix, false);
}

void IntervalThread::wake()
{
    m_event.set();
}

bool IntervalThread::onThisThread() const
{
    return t_current == this;
}

bool IntervalThread::stopping()
{
    std::lock_guard guard(m_lock);
    return m_stop;
}

uint32_t IntervalThread::threadProc(void* self)
{
    auto* t = static_cast<IntervalThread*>(self);
    t_current = t;
    const uint32_t wait = t->m_interval < 0 ? DQ_INFINITE : static_cast<uint32_t>(t->m_interval);
    for (;;) {
        {
            std::lock_guard guard(t->m_lock);
            if (t->m_stop)
                return 0;
        }
        t->run();
        // A failed wait would return at once and spin; pace the loop instead.
        if (t->m_event.wait(wait) == DQ_WAIT_FAILED)
            std::this_thread::sleep_for(std::chrono::milliseconds(t->m_interval < 0 ? 20 : t->m_interval));
    }
}

} // namespace memapi
