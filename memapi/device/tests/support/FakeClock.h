// A device clock whose sleeps only advance a counter, with a hook that plays the part of
// the threads a test does not start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "memapi/device/DeviceClock.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

class FakeClock final : public DeviceClock {
public:
    void sleepMs(uint32_t ms) override
    {
        now_ += ms;
        if (onSleep)
            onSleep(now_.load());
    }
    uint64_t nowMs() const { return now_; }

    // Called after each sleep with the new time, on the sleeping thread.
    std::function<void(uint64_t nowMs)> onSleep;

private:
    std::atomic<uint64_t> now_ { 0 };
};

} // namespace qb::test
