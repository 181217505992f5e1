#pragma once
// A thread running one procedure. Deleting or closing the object neither waits for nor
// stops the thread; a thread ends only by returning from its procedure (stop it through
// its own flag, then wait). Waits and the exit code stay available after close.
// start/close and destruction must not run concurrently with other calls on the object.

#include "osal/DQTypes.h"

class CThreadImp;

class CDQThread {
public:
    CDQThread();
    virtual ~CDQThread(); // drops the handle; the thread goes on running

    // Drops an earlier handle, then starts procedure(parameter) at once. False when no
    // thread could be created, errno then saying why (EAGAIN at the user's process limit or
    // without memory for its stack), or procedure is null; the object is then idle.
    virtual bool start(DQThreadProc procedure, void* parameter);
    virtual void close();
    // DQ_WAIT_OBJECT_0 once the procedure returned, DQ_WAIT_TIMEOUT, or DQ_WAIT_FAILED
    // when no thread was ever started. Repeatable, also after close.
    virtual std::uint32_t wait(std::uint32_t ms);
    // Priorities are DQ_THREAD_PRIORITY_* values (-15, -2..2, 15); nonzero on success,
    // 0 when closed or out of range. getPriority gives DQ_THREAD_PRIORITY_ERROR when closed.
    // The value is only recorded and read back: the thread's scheduling does not change.
    virtual int setPriority(int priority);
    virtual int getPriority();
    // Forced termination is not offered: always 0 (failure), the thread runs on.
    virtual int terminate();
    // Writes DQ_STILL_ACTIVE while the thread runs, then the procedure's result; 0 when
    // code is null or no thread was started.
    virtual int getExitCode(std::uint32_t* code);
    // System thread id of the last started thread; 0 before any start.
    virtual std::uint32_t threadId();
    virtual bool join(std::uint32_t ms); // true when wait returned DQ_WAIT_OBJECT_0

private:
    CDQThread(const CDQThread&) = delete;
    CDQThread& operator=(const CDQThread&) = delete;
    CThreadImp* imp_;
};
