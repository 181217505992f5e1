#include "CPosixMutexImp.h"

#include "PosixSupport.h"

#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define QB_OSAL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QB_OSAL_TSAN 1
#endif
#endif

using namespace qb::osal::detail;

namespace {

void initMutex(SharedObject& object, bool shared, void*)
{
    initRobustMutex(&object.mutex.lock, shared, true);
}

int clockLock(pthread_mutex_t* m, const timespec& deadline)
{
#ifdef QB_OSAL_TSAN
    // The thread sanitizer sees neither the monotonic-clock lock nor an abandoned lock
    // taken by a timed one; in that build a polling try-lock stands in for it.
    for (;;) {
        const int rc = pthread_mutex_trylock(m);
        if (rc != EBUSY)
            return rc;
        if (reached(deadline))
            return ETIMEDOUT;
        const timespec pause { 0, 1000000 };
        nanosleep(&pause, nullptr);
    }
#else
    return pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
#endif
}

} // namespace

bool CPosixMutexImp::create(const char* name)
{
    return object_.attach(name, KobjKind::Mutex, true, initMutex, nullptr);
}

bool CPosixMutexImp::open(const char* name)
{
    return object_.attach(name, KobjKind::Mutex, false, initMutex, nullptr);
}

void CPosixMutexImp::close()
{
    object_.detach();
}

std::uint32_t CPosixMutexImp::lock(std::uint32_t ms)
{
    SharedObject* object = object_.object();
    if (!object)
        return DQ_WAIT_FAILED;
    pthread_mutex_t* m = &object->mutex.lock;
    int rc;
    if (ms == DQ_INFINITE)
        rc = pthread_mutex_lock(m);
    else if (ms == 0)
        rc = pthread_mutex_trylock(m);
    else
        rc = clockLock(m, deadlineAfter(ms));
    switch (rc) {
    case 0:
        return DQ_WAIT_OBJECT_0;
    case EOWNERDEAD:
        // The caller owns it now; marking it consistent keeps it usable for everyone.
        if (pthread_mutex_consistent(m) != 0) {
            pthread_mutex_unlock(m);
            return DQ_WAIT_FAILED;
        }
        return DQ_WAIT_ABANDONED;
    case ETIMEDOUT:
    case EBUSY:
        return DQ_WAIT_TIMEOUT;
    default:
        return DQ_WAIT_FAILED;
    }
}

int CPosixMutexImp::unlock()
{
    SharedObject* object = object_.object();
    // Checked here rather than left to the EPERM of the unlock call, which the thread
    // sanitizer reports as a misuse before the call can refuse it.
    if (!object || robustOwner(&object->mutex.lock) != gettid())
        return 0;
    return pthread_mutex_unlock(&object->mutex.lock) == 0 ? 1 : 0;
}

bool CPosixMutexImp::tryLock(std::uint32_t ms)
{
    return lock(ms) == DQ_WAIT_OBJECT_0;
}

void* CPosixMutexImp::nativeHandle()
{
    SharedObject* object = object_.object();
    return object ? &object->mutex.lock : nullptr;
}
