#pragma once
// Many readers or one writer: a writer waits until no reader is inside, and readers that
// come while a writer holds the lock wait for it. [any-thread]

#include <shared_mutex>

#include "sdk/base/Types.h"

namespace Kolvarden {

class FReadWriteLock {
public:
    void beginRead() { mutex_.lock_shared(); }
    void endRead() { mutex_.unlock_shared(); }
    void beginWrite() { mutex_.lock(); }
    void endWrite() { mutex_.unlock(); }
    // Always usable once made.
    bool valid() const { return true; }

private:
    std::shared_mutex mutex_;
};

} // namespace Kolvarden
