#pragma once
// Event with automatic or manual reset. A named event is one object for every process of
// the user that uses the name, and it vanishes with its last handle; an event created
// without a name (null or "") is private to this process.
// The object holds no lock of its own: create/open/close and destruction must not run
// concurrently with other calls on the same object; set/reset/wait are [any-thread].

#include "osal/DQTypes.h"

class CEventImp;

class CDQEvent {
public:
    CDQEvent();
    virtual ~CDQEvent(); // closes the handle

    // Closes an open handle, then creates the event (not signalled) or opens an existing
    // one of that name; an existing event keeps its reset mode. False when no handle was
    // obtained (bad name, unusable object folder, name used by a mutex); then closed.
    virtual bool create(const char* name, bool manualReset);
    // Closes an open handle, then opens an existing named event. False when none exists.
    virtual bool open(const char* name);
    virtual void close();
    // Nonzero on success, 0 when closed or failed. An automatic-reset event releases
    // exactly one waiter per set; unconsumed, it stays signalled until one wait takes it.
    virtual int set();
    virtual int reset();
    // DQ_WAIT_OBJECT_0, DQ_WAIT_TIMEOUT, or DQ_WAIT_FAILED when closed or when the
    // implementation object could not be made. ms may be DQ_INFINITE.
    virtual std::uint32_t wait(std::uint32_t ms);
    virtual int signal(); // same as set
    virtual bool waitSignaled(std::uint32_t ms); // true when wait returned DQ_WAIT_OBJECT_0

private:
    CDQEvent(const CDQEvent&) = delete;
    CDQEvent& operator=(const CDQEvent&) = delete;
    CEventImp* imp_;
};
