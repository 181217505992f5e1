/*
 * Provides the real clock, which sleeps the calling thread; one shared instance is built,
 * thread-safely, on first use.
 */
#include "memapi/device/DeviceClock.h"

#include <chrono>
#include <thread>

namespace qb::mem {

namespace {

class SystemClock final : public DeviceClock {
public:
    void sleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

DeviceClock& DeviceClock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace qb::mem
