#pragma once
// Deadlines on the monotonic clock and robust pthread mutex helpers.

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include <linux/futex.h>
#include <sys/types.h>

namespace qb::osal::detail {

inline timespec monotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

inline timespec deadlineAfter(std::uint32_t ms)
{
    timespec t = monotonicNow();
    t.tv_sec += static_cast<time_t>(ms / 1000);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

inline bool reached(const timespec& deadline)
{
    const timespec now = monotonicNow();
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Locks a robust mutex; a state whose last holder died is taken over as it stands.
inline bool lockRobust(pthread_mutex_t* m)
{
    const int rc = pthread_mutex_lock(m);
    if (rc == EOWNERDEAD)
        return pthread_mutex_consistent(m) == 0;
    return rc == 0;
}

// Owner of a robust mutex: the kernel's robust-futex protocol keeps the owner's thread id
// in the lock word (cleared when the owner dies); 0 when free.
inline pid_t robustOwner(pthread_mutex_t* m)
{
    const int word = __atomic_load_n(&m->__data.__lock, __ATOMIC_ACQUIRE);
    return static_cast<pid_t>(static_cast<unsigned>(word) & FUTEX_TID_MASK);
}

// Robust mutex attributes; recursive for the mutex objects, shared for named ones.
inline void initRobustMutex(pthread_mutex_t* m, bool shared, bool recursive)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setpshared(&attr, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
    if (recursive)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

} // namespace qb::osal::detail
