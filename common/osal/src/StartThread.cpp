#include "osal/StartThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace qb::osal {

int threadsStartTogether(int wanted, int* error)
{
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread> held(static_cast<std::size_t>(std::max(wanted, 0)));
    int started = 0;
    *error = 0;
    for (; started < wanted; ++started) {
        *error = startThread(held[std::size_t(started)], [&] {
            std::unique_lock<std::mutex> guard(lock);
            released.wait(guard, [&] { return release; });
        });
        if (*error != 0)
            break;
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    released.notify_all();
    for (int i = 0; i < started; ++i)
        held[std::size_t(i)].join();
    return started;
}

int threadStartsNow(int count)
{
    int error = 0;
    threadsStartTogether(count, &error);
    return error;
}

std::string threadStartFailure(const std::string& purpose, int error)
{
    return "no thread could be started for " + purpose + " (" + std::strerror(error) + ")";
}

} // namespace qb::osal
