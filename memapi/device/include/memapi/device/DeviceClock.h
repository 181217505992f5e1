// The sleeps of the device path (polls, pauses, bounded waits) go through a clock that tests
// replace, so waits of seconds cost them no time.
#pragma once

#include <cstdint>

namespace qb::mem {

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // [any-thread] Blocks the calling thread for about ms milliseconds.
    virtual void sleepMs(uint32_t ms) = 0;

    // The real clock; lives as long as the process.
    static DeviceClock& system();
};

} // namespace qb::mem
