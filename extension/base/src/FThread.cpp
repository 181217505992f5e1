/*
 * Runs run() on a system thread of its own, with a handshake between start() and entry(). The new
 * thread publishes its id and blocks; start() then applies priority and processor and sets
 * released_, which lets run() begin. After run() returns, entry() stores the exit code and sets
 * finished_, which join() awaits before it joins the system thread. threadId_, released_ and
 * finished_ change under mutex_, and changed_ signals each change.
 */
#include "extension/base/FThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "ThreadLocals.h"
#include "com/ComApi.h"
#include "osal/StartThread.h"

namespace Kolvarden {

namespace {

std::atomic<FThread::Observer> gObserver { nullptr };

// The process runs in the normal class while its nice value is 0.
bool normalPriorityClass()
{
    // A nice value of -1 is also a valid result, so only errno tells an error; a failed read
    // counts as the normal class.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    return errno != 0 || nice == 0;
}

// A system priority as the nice value of a thread (the scale runs the other way).
int niceFor(int32 systemPriority)
{
    switch (systemPriority) {
    case -15:
        return 19;
    case -2:
        return 5;
    case -1:
        return 2;
    case 0:
        return 0;
    case 1:
        return -2;
    case 2:
        return -5;
    default:
        return -19;
    }
}

} // namespace

void FThread::setObserver(Observer observer)
{
    gObserver.store(observer);
}

int32 FThread::systemPriorityFor(int32 priority, bool normalClass)
{
    static constexpr int32 kNormal[6] = { -15, -1, 0, 1, 2, 15 };
    static constexpr int32 kOther[6] = { -15, -2, -1, 0, 1, 15 };
    if (priority < 0 || priority > 5)
        return 0;
    // Priority 3, for example, gives 1 in the normal class, which niceFor() turns into nice -2,
    // but 0 in another class.
    return normalClass ? kNormal[priority] : kOther[priority];
}

FThread::FThread(const char8* name)
    : name_(name ? name : "")
{
    if (Observer o = gObserver.load())
        o(this, true);
}

FThread::~FThread()
{
    join();
    if (Observer o = gObserver.load())
        o(this, false);
}

bool FThread::start()
{
    std::unique_lock lock(mutex_);
    if (started_)
        return false;
    started_ = true;
    // The new thread cannot pass the lock in entry() until the wait below gives up mutex_.
    if (qb::osal::startThread(thread_, [this] { entry(); }) != 0) {
        started_ = false;
        return false;
    }
    // The thread waits until its settings are in place, as a thread made suspended would.
    changed_.wait(lock, [&] { return threadId_ != 0; });
    // applyPriority() and applyProcessor() take mutex_ themselves, so it is given up here; the new
    // thread stays blocked because released_ is still false.
    lock.unlock();
    applyPriority();
    applyProcessor();
    lock.lock();
    released_ = true;
    changed_.notify_all();
    return true;
}

void FThread::entry()
{
    {
        std::unique_lock lock(mutex_);
        threadId_ = uint32(gettid());
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    CoInitialize(nullptr);
    if (!name_.isEmpty()) {
        // The system keeps 15 bytes of a thread's name.
        char8 shortName[16] = {};
        String(name_).copyNarrowTo(shortName, sizeof shortName);
        pthread_setname_np(pthread_self(), shortName);
    }
    uint32 code = run();
    // Thread-local slots can be read only by the thread that owns the values, so they are emptied
    // here, while COM is still initialised.
    qb::extension::detail::releaseThreadLocals();
    CoUninitialize();
    std::lock_guard lock(mutex_);
    exitCode_ = code;
    finished_ = true;
    changed_.notify_all();
}

bool FThread::join(uint32 ms)
{
    std::unique_lock lock(mutex_);
    if (!thread_.joinable())
        return true;
    auto done = [&] { return finished_; };
    if (ms == kWaitForever)
        changed_.wait(lock, done);
    else if (!changed_.wait_for(lock, std::chrono::milliseconds(ms), done))
        return false;
    // Moved out under the lock, so a second caller finds nothing joinable and returns true instead
    // of joining twice.
    std::thread ended = std::move(thread_);
    lock.unlock();
    ended.join();
    return true;
}

bool FThread::isCurrentThread() const
{
    std::lock_guard lock(mutex_);
    return threadId_ != 0 && uint32(gettid()) == threadId_;
}

uint32 FThread::threadId() const
{
    std::lock_guard lock(mutex_);
    return threadId_;
}

int32 FThread::systemPriority() const
{
    return systemPriorityFor(priority_, normalPriorityClass());
}

bool FThread::setPriority(int32 priority)
{
    // Stored before any check: a thread not yet started accepts every value, and applyPriority()
    // skips one outside 0 to 5 later.
    priority_ = priority;
    if (!started_)
        return true;
    if (priority < 0 || priority > 5)
        return false;
    applyPriority();
    return true;
}

bool FThread::applyPriority()
{
    uint32 tid = threadId();
    int32 priority = priority_;
    if (priority < 0 || priority > 5 || tid == 0)
        return false;
    // Best effort: without the privilege a thread cannot be raised above the process.
    return setpriority(PRIO_PROCESS, id_t(tid), niceFor(systemPriorityFor(priority, normalPriorityClass())))
        == 0;
}

bool FThread::setProcessor(int32 processor)
{
    processor_ = processor;
    return started_ && applyProcessor();
}

bool FThread::applyProcessor()
{
    int32 processor = processor_;
    if (processor < -1)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // For getpid() this reads the mask of the main thread, which is what -1 gives back to this
    // thread.
    if (sched_getaffinity(getpid(), sizeof allowed, &allowed) != 0)
        return false;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    if (processor == -1) {
        wanted = allowed;
    } else {
        // Processor numbers wrap at 32, so 33 means CPU 1.
        int cpu = processor % 32;
        if (!CPU_ISSET(cpu, &allowed))
            return false;
        CPU_SET(cpu, &wanted);
    }
    // join() moves thread_ away, so its handle is used only under the lock and while it is
    // joinable.
    std::lock_guard lock(mutex_);
    if (!thread_.joinable() || finished_)
        return false;
    return pthread_setaffinity_np(thread_.native_handle(), sizeof wanted, &wanted) == 0;
}

void FThread::sleep(uint32 ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace Kolvarden
