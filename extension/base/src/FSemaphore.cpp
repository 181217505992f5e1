/*
 * A counting semaphore built from a mutex, a condition variable and a count: wait() ends by taking
 * one unit, by timing out, or with false once close() wakes it.
 */
#include "extension/base/FSemaphore.h"

#include <chrono>

namespace Kolvarden {

bool FSemaphore::create(int32 count)
{
    std::lock_guard lock(mutex_);
    if (open_ || count < 0)
        return false;
    count_ = count;
    open_ = true;
    return true;
}

void FSemaphore::close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
    count_ = 0;
    available_.notify_all();
}

bool FSemaphore::valid() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool FSemaphore::wait(int32 ms)
{
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !open_ || count_ > 0; };
    if (ms < 0)
        available_.wait(lock, ready);
    else if (!available_.wait_for(lock, std::chrono::milliseconds(ms), ready))
        return false;
    if (!open_)
        return false;
    --count_;
    return true;
}

bool FSemaphore::release(int32 count)
{
    std::lock_guard lock(mutex_);
    // Tested by subtraction because the sum could overflow: with count_ one below kMaximum,
    // releasing 2 fails and adds nothing.
    if (!open_ || count < 1 || count > kMaximum - count_)
        return false;
    count_ += count;
    available_.notify_all();
    return true;
}

} // namespace Kolvarden
