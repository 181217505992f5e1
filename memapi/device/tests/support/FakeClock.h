// A device clock whose sleeps only advance a counter, with a hook that plays the part of
// the threads a test does not start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "memapi/device/DeviceClock.h"

namespace memapi::test {

class FakeClock final : public DeviceClock {
public:
    void sleepMs(uint32_t ms) override
    {
        m_now += ms;
        if (onSleep)
            onSleep(m_now.load());
    }
    uint64_t nowMs() const { return m_now; }

    // Called after each sleep with the new time, on the sleeping thread.
    std::function<void(uint64_t nowMs)> onSleep;

private:
    std::atomic<uint64_t> m_now { 0 };
};

} // namespace memapi::test
