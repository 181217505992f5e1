#include "extension/base/FEvent.h"

#include "osal/CDQEvent.h"

namespace Kolvarden {

FEvent::FEvent()
    : event_(std::make_unique<CDQEvent>())
{
}

FEvent::~FEvent() = default;

bool FEvent::create(const char8* name)
{
    open_ = event_->create(name ? name : "", false);
    return open_;
}

void FEvent::close()
{
    event_->close();
    open_ = false;
}

bool FEvent::set()
{
    return event_->set() != 0;
}

bool FEvent::reset()
{
    return event_->reset() != 0;
}

bool FEvent::pulse()
{
    // A waiter takes the signal at once; with none, the reset withdraws it.
    bool ok = event_->set() != 0;
    event_->reset();
    return ok;
}

bool FEvent::wait()
{
    return event_->wait(DQ_INFINITE) == DQ_WAIT_OBJECT_0;
}

bool FEvent::wait(uint32 ms)
{
    return event_->wait(ms) == DQ_WAIT_OBJECT_0;
}

} // namespace Kolvarden
