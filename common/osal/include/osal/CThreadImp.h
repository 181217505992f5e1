/*
 * Starts one procedure on a platform thread; wait, join and getExitCode then observe its end,
 * which nothing here can force.
 */
#pragma once
// Abstract platform implementation behind CDQThread; see CDQThread.h for the contracts.

#include "osal/DQTypes.h"

class CThreadImp {
public:
    virtual ~CThreadImp() = default;
    virtual bool start(DQThreadProc procedure, void* parameter) = 0;
    // Must keep the state that wait, join and getExitCode read, since they still answer after
    // close.
    virtual void close() = 0;
    virtual std::uint32_t wait(std::uint32_t ms) = 0;
    virtual int setPriority(int priority) = 0;
    virtual int getPriority() = 0;
    virtual int terminate() = 0;
    virtual int getExitCode(std::uint32_t* code) = 0;
    virtual std::uint32_t threadId() = 0;
    virtual bool join(std::uint32_t ms) = 0;
};
