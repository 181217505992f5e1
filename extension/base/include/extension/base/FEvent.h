#pragma once
// An automatic-reset event (starts unsignalled): one set releases one waiter, or the next one
// to wait. With a name it is the one event of that name for every process of the user.
// create/close must not run beside other calls on the same object; the rest is
// [any-thread].

#include <memory>

#include "sdk/base/Types.h"

class CDQEvent;

namespace Kolvarden {

class FEvent {
public:
    FEvent();
    ~FEvent();
    FEvent(const FEvent&) = delete;
    FEvent& operator=(const FEvent&) = delete;

    // null or "": private to this process. False when no event could be had.
    bool create(const char8* name = nullptr);
    void close();
    bool set();
    bool reset();
    // Releases a thread that waits now, if any; leaves the event unsignalled.
    bool pulse();
    // Waits without limit; false when the event is closed.
    bool wait();
    // True unless the time ran out (or the event is closed).
    bool wait(uint32 ms);

private:
    std::unique_ptr<CDQEvent> event_;
    bool open_ = false;
};

} // namespace Kolvarden
