#include "extension/switcher/CDQSwitcherHigh.h"

#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"

CDQSwitcherHigh::CDQSwitcherHigh()
    : lastWait_(DQ_WAIT_FAILED)
{
    request_ = new CDQEvent;
    request_->create(kSwitchRequestEventName, false);
    mutex_ = new CDQMutex;
    mutex_->create(kSwitchMutexName);
}

CDQSwitcherHigh::~CDQSwitcherHigh()
{
    if (owned_)
        mutex_->unlock();
    delete mutex_;
    delete request_;
}

std::int32_t CDQSwitcherHigh::acquire(std::uint32_t waitMs)
{
    if (owned_)
        return 0;
    request_->set();
    return take(waitMs);
}

std::int32_t CDQSwitcherHigh::retry()
{
    return owned_ ? 0 : take(0);
}

std::int32_t CDQSwitcherHigh::take(std::uint32_t waitMs)
{
    lastWait_ = mutex_->lock(waitMs);
    // A dead owner's mutex is this thread's now: counting it as a failure would leave it
    // locked for good, and the application locked out.
    if (lastWait_ != DQ_WAIT_OBJECT_0 && lastWait_ != DQ_WAIT_ABANDONED)
        return 1;
    owned_ = 1;
    request_->reset();
    return 0;
}
