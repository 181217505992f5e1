/*
 * Implements auto-reset and manual-reset events on a state block guarded by a robust mutex, with
 * waiters asleep on its seq word. A set changes the state under the lock, bumps seq and wakes
 * sleepers after unlocking; a waiter then rechecks the state under the lock. Auto-reset sets hand
 * out tokens, one per waiter, while manual sets advance a generation that frees everyone already
 * waiting.
 */
#include "CPosixEventImp.h"

#include "PosixSupport.h"

#include <cerrno>
#include <climits>

#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qb::osal::detail;

namespace {

void initEvent(SharedObject& object, bool shared, void* context)
{
    initRobustMutex(&object.event.lock, shared, false);
    object.event.manual = *static_cast<bool*>(context) ? 1 : 0;
}

// Absolute deadline on CLOCK_MONOTONIC (the bitset wait's clock); null waits forever.
void futexWait(std::uint32_t* word, std::uint32_t expected, const timespec* deadline, bool shared)
{
    const int op = FUTEX_WAIT_BITSET | (shared ? 0 : FUTEX_PRIVATE_FLAG);
    syscall(SYS_futex, word, op, expected, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void futexWake(std::uint32_t* word, int count, bool shared)
{
    // The private flag has to match the one the sleeper used, or the wake does not find it.
    const int op = FUTEX_WAKE | (shared ? 0 : FUTEX_PRIVATE_FLAG);
    syscall(SYS_futex, word, op, count, nullptr, nullptr, 0);
}

void bumpSeq(EventState& e)
{
    // Called with the lock held, so the plain read cannot race another bump; the store is atomic
    // because the kernel compares the word without that lock.
    __atomic_store_n(&e.seq, e.seq + 1, __ATOMIC_RELEASE);
}

void addWaiter(EventState& e, bool shared)
{
    ++e.waiters;
    if (!shared)
        return;
    // Named events also count waiters per process, so that those of a dead process can be
    // subtracted later. Threads of one process share a slot.
    const std::int32_t self = getpid();
    WaiterSlot* free = nullptr;
    for (WaiterSlot& slot : e.slots) {
        if (slot.count > 0 && slot.pid == self) {
            ++slot.count;
            return;
        }
        if (slot.count == 0 && !free)
            free = &slot;
    }
    if (free) // a full table only loses the clean-up for this waiter
        *free = { self, 1 };
}

void removeWaiter(EventState& e, bool shared)
{
    if (e.waiters > 0)
        --e.waiters;
    if (!shared)
        return;
    const std::int32_t self = getpid();
    for (WaiterSlot& slot : e.slots) {
        if (slot.count > 0 && slot.pid == self) {
            --slot.count;
            return;
        }
    }
}

// A process killed inside a wait never takes its release; without this a set would be
// granted to it and lost.
void forgetDeadWaiters(EventState& e)
{
    const std::int32_t self = getpid();
    for (WaiterSlot& slot : e.slots) {
        if (slot.count == 0 || slot.pid == self)
            continue;
        // Signal 0 delivers nothing and only tests that the process exists. Any error but ESRCH,
        // such as EPERM, counts as alive.
        if (kill(slot.pid, 0) != 0 && errno == ESRCH) {
            e.waiters = e.waiters > slot.count ? e.waiters - slot.count : 0;
            slot = { 0, 0 };
        }
    }
    // Tokens may not outnumber waiters. With 3 waiters, 2 tokens and a dead process holding 2 of
    // the waits, 1 waiter and 1 token remain.
    if (e.tokens > e.waiters)
        e.tokens = e.waiters;
}

} // namespace

bool CPosixEventImp::create(const char* name, bool manualReset)
{
    return object_.attach(name, KobjKind::Event, true, initEvent, &manualReset);
}

bool CPosixEventImp::open(const char* name)
{
    bool manual = false; // unused: open never initialises
    return object_.attach(name, KobjKind::Event, false, initEvent, &manual);
}

void CPosixEventImp::close()
{
    object_.detach();
}

int CPosixEventImp::set()
{
    SharedObject* object = object_.object();
    if (!object)
        return 0;
    EventState& e = object->event;
    const bool shared = object_.shared();
    if (!lockRobust(&e.lock))
        return 0;
    int wake = 0;
    if (e.manual) {
        e.signalled = 1;
        // Lets a waiter see this set even if a reset clears signalled before it wakes.
        ++e.generation;
        bumpSeq(e);
        wake = INT_MAX;
    } else {
        if (shared && e.waiters > e.tokens)
            forgetDeadWaiters(e);
        // With 2 waiters and no tokens, two sets grant a token each; a third finds none left to
        // release and stays stored in signalled for the next wait.
        if (e.waiters > e.tokens) {
            // Released at once, as the kernel object does; the event stays unsignalled.
            ++e.tokens;
            bumpSeq(e);
            wake = 1;
        } else {
            e.signalled = 1;
        }
    }
    pthread_mutex_unlock(&e.lock);
    if (wake)
        futexWake(&e.seq, wake, shared);
    return 1;
}

int CPosixEventImp::reset()
{
    SharedObject* object = object_.object();
    if (!object || !lockRobust(&object->event.lock))
        return 0;
    // Tokens and generation stay as they are, so waiters already released still return success.
    object->event.signalled = 0;
    pthread_mutex_unlock(&object->event.lock);
    return 1;
}

std::uint32_t CPosixEventImp::wait(std::uint32_t ms)
{
    SharedObject* object = object_.object();
    if (!object)
        return DQ_WAIT_FAILED;
    EventState& e = object->event;
    const bool shared = object_.shared();
    const bool timed = ms != DQ_INFINITE;
    // Fixed once before the loop, so early wake-ups do not lengthen the wait.
    const timespec deadline = timed ? deadlineAfter(ms) : timespec {};
    if (!lockRobust(&e.lock))
        return DQ_WAIT_FAILED;
    if (e.signalled) {
        if (!e.manual)
            e.signalled = 0;
        pthread_mutex_unlock(&e.lock);
        return DQ_WAIT_OBJECT_0;
    }
    if (ms == 0) {
        pthread_mutex_unlock(&e.lock);
        return DQ_WAIT_TIMEOUT;
    }
    addWaiter(e, shared);
    const std::uint32_t generation = e.generation;
    std::uint32_t result = DQ_WAIT_TIMEOUT;
    for (;;) {
        // Read under the lock: if a set comes between the unlock and the sleep, seq no longer
        // equals seen and the futex call returns at once instead of missing it.
        const std::uint32_t seen = e.seq;
        pthread_mutex_unlock(&e.lock);
        futexWait(&e.seq, seen, timed ? &deadline : nullptr, shared);
        if (!lockRobust(&e.lock))
            return DQ_WAIT_FAILED;
        // A release granted to this waiter counts even when the time-out also ran out.
        if (e.manual ? e.generation != generation : e.tokens > 0) {
            if (!e.manual)
                --e.tokens;
            result = DQ_WAIT_OBJECT_0;
            break;
        }
        if (timed && reached(deadline))
            break;
    }
    // Leaves under the same lock that took the token, so tokens never exceed waiters on this path;
    // a timed-out auto-reset waiter leaves only when no token is pending.
    removeWaiter(e, shared);
    pthread_mutex_unlock(&e.lock);
    return result;
}

int CPosixEventImp::signal()
{
    return set();
}

bool CPosixEventImp::waitSignaled(std::uint32_t ms)
{
    return wait(ms) == DQ_WAIT_OBJECT_0;
}

int CPosixEventImp::waiterCount()
{
    SharedObject* object = object_.object();
    if (!object || !lockRobust(&object->event.lock))
        return -1;
    const int count = static_cast<int>(object->event.waiters);
    pthread_mutex_unlock(&object->event.lock);
    return count;
}
