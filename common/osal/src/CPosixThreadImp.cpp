#include "CPosixThreadImp.h"

#include "osal/StartThread.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <unistd.h>

struct CPosixThreadImp::Control {
    std::mutex lock;
    std::condition_variable changed;
    bool idKnown = false;
    bool done = false;
    std::uint32_t threadId = 0;
    std::uint32_t exitCode = DQ_STILL_ACTIVE;

    // The system thread stays joinable so that a finished wait can also reap it: a thread
    // that has only signalled its end may still be running its exit when the process ends.
    std::mutex joinLock;
    std::thread thread;

    void reap()
    {
        std::lock_guard<std::mutex> guard(joinLock);
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    }

    ~Control()
    {
        // The last reference may be the thread's own, dropped as it ends.
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
};

bool CPosixThreadImp::start(DQThreadProc procedure, void* parameter)
{
    // A failed start leaves the object idle, not pointing at the previous thread.
    close();
    control_.reset();
    threadId_ = 0;
    if (!procedure)
        return false;
    std::shared_ptr<Control> control;
    try {
        control = std::make_shared<Control>();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> joinGuard(control->joinLock);
        error = qb::osal::startThread(control->thread, [control, procedure, parameter] {
            {
                std::lock_guard<std::mutex> guard(control->lock);
                control->threadId = static_cast<std::uint32_t>(gettid());
                control->idKnown = true;
            }
            control->changed.notify_all();
            const std::uint32_t code = procedure(parameter);
            {
                std::lock_guard<std::mutex> guard(control->lock);
                control->exitCode = code;
                control->done = true;
            }
            control->changed.notify_all();
        });
    }
    if (error != 0) { // no thread runs: the caller learns why, as from a native create call
        errno = error;
        return false;
    }
    // The id is known to the caller at once, as with a native create call.
    std::unique_lock<std::mutex> guard(control->lock);
    control->changed.wait(guard, [&] { return control->idKnown; });
    threadId_ = control->threadId;
    guard.unlock();
    control_ = std::move(control);
    open_ = true;
    priority_ = DQ_THREAD_PRIORITY_NORMAL;
    return true;
}

void CPosixThreadImp::close()
{
    open_ = false;
}

std::uint32_t CPosixThreadImp::wait(std::uint32_t ms)
{
    if (!control_)
        return DQ_WAIT_FAILED;
    Control& c = *control_;
    std::unique_lock<std::mutex> guard(c.lock);
    bool done = true;
    if (ms == DQ_INFINITE)
        c.changed.wait(guard, [&] { return c.done; });
    else // steady clock: a wall-clock change neither shortens nor stretches the wait
        done = c.changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return c.done; });
    guard.unlock();
    if (!done)
        return DQ_WAIT_TIMEOUT;
    c.reap();
    return DQ_WAIT_OBJECT_0;
}

int CPosixThreadImp::setPriority(int priority)
{
    const bool valid = priority == DQ_THREAD_PRIORITY_IDLE || priority == DQ_THREAD_PRIORITY_TIME_CRITICAL
        || (priority >= DQ_THREAD_PRIORITY_LOWEST && priority <= DQ_THREAD_PRIORITY_HIGHEST);
    if (!open_ || !valid)
        return 0;
    // Kept as a value only: nothing depends on the scheduler honouring it, and raising a
    // thread above normal needs privileges a desktop user does not have.
    priority_ = priority;
    return 1;
}

int CPosixThreadImp::getPriority()
{
    return open_ ? priority_ : DQ_THREAD_PRIORITY_ERROR;
}

int CPosixThreadImp::terminate()
{
    // Killing a thread leaves its locks held and its state torn; threads stop themselves.
    return 0;
}

int CPosixThreadImp::getExitCode(std::uint32_t* code)
{
    if (!code || !control_)
        return 0;
    std::lock_guard<std::mutex> guard(control_->lock);
    *code = control_->exitCode;
    return 1;
}

std::uint32_t CPosixThreadImp::threadId()
{
    return threadId_;
}

bool CPosixThreadImp::join(std::uint32_t ms)
{
    return wait(ms) == DQ_WAIT_OBJECT_0;
}
