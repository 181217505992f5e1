#pragma once
// The lock of the SDK layer: recursive for the thread that holds it.

#include <mutex>

#include "sdk/base/Types.h"

namespace Kolvarden {

class ILock {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool tryLock() = 0;

protected:
    ~ILock() = default;
};

class FLock : public ILock {
public:
    // The name is only a label for debugging; it is not kept.
    explicit FLock(const char8* /*name*/ = "FLock") { }
    virtual ~FLock() = default;
    FLock(const FLock&) = delete;
    FLock& operator=(const FLock&) = delete;

    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    bool tryLock() override { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Locks for the lifetime of the guard.
class FLockGuard {
public:
    explicit FLockGuard(ILock& lock)
        : lock_(lock)
    {
        lock_.lock();
    }
    ~FLockGuard() { lock_.unlock(); }
    FLockGuard(const FLockGuard&) = delete;
    FLockGuard& operator=(const FLockGuard&) = delete;

private:
    ILock& lock_;
};

} // namespace Kolvarden
