/*
 * Tests whether a number of threads can exist at once, optionally with address space to spare, and
 * words the failure. threadStartsNow() first has threadsStartTogether() start and join real
 * threads, then tries a mapping for their stacks plus the spare room.
 */
#include "osal/StartThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace qb::osal {

int threadsStartTogether(int wanted, int* error)
{
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread> held(static_cast<std::size_t>(std::max(wanted, 0)));
    int started = 0;
    *error = 0;
    // Each started thread blocks until release is set, so all of them are alive together; the
    // first failed start ends the loop.
    for (; started < wanted; ++started) {
        *error = startThread(held[std::size_t(started)], [&] {
            std::unique_lock<std::mutex> guard(lock);
            released.wait(guard, [&] { return release; });
        });
        if (*error != 0)
            break;
    }
    {
        // Set under the lock, so a thread between testing release and going to sleep cannot miss
        // the wake-up.
        const std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    released.notify_all();
    // The threads use this function's locals by reference, so they must end before it returns.
    for (int i = 0; i < started; ++i)
        held[std::size_t(i)].join();
    return started;
}

std::size_t threadStackSize()
{
    // Fallback of 8 MiB when the default attributes cannot be read.
    std::size_t size = 8 << 20;
    pthread_attr_t attr;
    if (::pthread_getattr_default_np(&attr) == 0) {
        ::pthread_attr_getstacksize(&attr, &size);
        ::pthread_attr_destroy(&attr);
    }
    return size;
}

int threadStartsNow(int count, std::size_t roomBeside)
{
    int error = 0;
    threadsStartTogether(count, &error);
    if (error != 0 || roomBeside == 0)
        return error;
    rlimit space {};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return 0;
    // Address space, not memory: a mapping that is never touched counts against the limit alone.
    const std::size_t size = std::size_t(std::max(count, 0)) * threadStackSize() + roomBeside;
    // For count 4, 8 MiB stacks and 64 MiB beside, this asks for 96 MiB in one piece.
    void* room = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return EAGAIN;
    ::munmap(room, size);
    return 0;
}

std::string threadStartFailure(const std::string& purpose, int error)
{
    return "no thread could be started for " + purpose + " (" + std::strerror(error) + ")";
}

} // namespace qb::osal
