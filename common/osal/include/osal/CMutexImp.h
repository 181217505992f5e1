#pragma once
// Abstract platform implementation behind CDQMutex; see CDQMutex.h for the contracts.

#include "osal/DQTypes.h"

class CMutexImp {
public:
    virtual ~CMutexImp() = default;
    virtual bool create(const char* name) = 0;
    virtual bool open(const char* name) = 0;
    virtual void close() = 0;
    virtual std::uint32_t lock(std::uint32_t ms) = 0;
    virtual int unlock() = 0;
    virtual bool tryLock(std::uint32_t ms) = 0;
    // The platform object behind the handle; null while closed.
    virtual void* nativeHandle() = 0;
};
