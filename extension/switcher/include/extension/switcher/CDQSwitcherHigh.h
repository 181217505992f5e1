#pragma once
// The host side of the device hand-over with the mixer application (whose side is
// CDQSwitcherLow): it asks for the device by setting the request event, takes the ownership
// mutex and gives the device back by releasing the mutex when it is destroyed. It has no
// thread: acquire, retry and the destructor must run on one thread, since the mutex belongs
// to the thread that took it. [main-thread]

#include <cstdint>

#include "osal/CDQSwitcherLow.h"

class CDQEvent;
class CDQMutex;

class CDQSwitcherHigh {
public:
    // Creates (or opens) the request event and the ownership mutex; owns nothing yet. A failed
    // create is not reported: the mutex then cannot be taken and acquire answers 1.
    CDQSwitcherHigh();
    // Releases the mutex when owned, then closes both objects. The request event is left as
    // it is.
    virtual ~CDQSwitcherHigh();
    CDQSwitcherHigh(const CDQSwitcherHigh&) = delete;
    CDQSwitcherHigh& operator=(const CDQSwitcherHigh&) = delete;

    // Sets the request and waits up to waitMs for the mutex: 0 when the device is now this
    // side's (the request is withdrawn), 1 when the application did not let go in time (the
    // request stays set, so it yields when it next looks). A mutex whose owner died is taken
    // as well. Answers 0 at once when already owned.
    std::int32_t acquire(std::uint32_t waitMs = kSwitchHostWaitMs);
    // Takes the mutex without waiting, for a request that acquire left standing: 0 when owned
    // now, 1 when the application still holds it.
    std::int32_t retry();

    bool owned() const { return owned_ != 0; }
    // The raw result of the last wait for the mutex (DQ_WAIT_*), DQ_WAIT_FAILED before one.
    std::uint32_t lastWaitResult() const { return lastWait_; }

private:
    std::int32_t take(std::uint32_t waitMs);

    std::int32_t owned_ = 0;
    CDQEvent* request_ = nullptr;
    CDQMutex* mutex_ = nullptr;
    std::uint32_t lastWait_;
};
