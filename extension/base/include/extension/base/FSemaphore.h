#pragma once
// A counting semaphore (count 0 to 2,147,483,647). [any-thread]

#include <condition_variable>
#include <mutex>

#include "sdk/base/Types.h"

namespace Kolvarden {

class FSemaphore {
public:
    static constexpr int32 kMaximum = 2147483647;

    // Starts with count (0..kMaximum); false when out of range or already made.
    bool create(int32 count);
    // Wakes every waiter, which then fails.
    void close();
    bool valid() const;
    // Takes one count, waiting up to ms (negative: no limit); true when taken.
    bool wait(int32 ms);
    // Adds count; false when the sum would pass kMaximum (nothing added) or not made.
    bool release(int32 count = 1);

private:
    mutable std::mutex mutex_;
    std::condition_variable available_;
    int32 count_ = 0;
    bool open_ = false;
};

} // namespace Kolvarden
