#pragma once
// Mutex on a KernelObject: a robust, recursive pthread mutex (process-shared when named),
// timed waits on the monotonic clock.

#include "osal/CMutexImp.h"

#include "KernelObject.h"

class CPosixMutexImp final : public CMutexImp {
public:
    CPosixMutexImp() = default;
    ~CPosixMutexImp() override { close(); }

    bool create(const char* name) override;
    bool open(const char* name) override;
    void close() override;
    std::uint32_t lock(std::uint32_t ms) override;
    int unlock() override;
    bool tryLock(std::uint32_t ms) override;
    void* nativeHandle() override; // the pthread_mutex_t, or null

private:
    qb::osal::detail::KernelObject object_;
};
