#pragma once
// Abstract platform implementation behind CDQEvent; see CDQEvent.h for the contracts.

#include "osal/DQTypes.h"

class CEventImp {
public:
    virtual ~CEventImp() = default;
    virtual bool create(const char* name, bool manualReset) = 0;
    virtual bool open(const char* name) = 0;
    virtual void close() = 0;
    virtual int set() = 0;
    virtual int reset() = 0;
    virtual std::uint32_t wait(std::uint32_t ms) = 0;
    virtual int signal() = 0;
    virtual bool waitSignaled(std::uint32_t ms) = 0;
};
