#pragma once
// Recursive mutex owned by the thread that locked it. A named mutex is one object for
// every process of the user that uses the name and vanishes with its last handle; one
// created without a name (null or "") is private to this process. When the owning
// thread or process ends without unlocking, the next lock returns DQ_WAIT_ABANDONED
// and the caller then owns the mutex.
// create/open/close and destruction must not run concurrently with other calls on the
// same object; lock/unlock are [any-thread].

#include "osal/DQTypes.h"

class CMutexImp;

class CDQMutex {
public:
    CDQMutex();
    virtual ~CDQMutex(); // closes the handle; does not release ownership

    // Closes an open handle, then creates the mutex (not owned) or opens an existing one.
    // False when no handle was obtained (bad name, unusable folder, name used by an event).
    virtual bool create(const char* name);
    // Closes an open handle, then opens an existing named mutex. False when none exists.
    virtual bool open(const char* name);
    virtual void close();
    // DQ_WAIT_OBJECT_0 or DQ_WAIT_ABANDONED (both: the calling thread owns it, one level
    // more), DQ_WAIT_TIMEOUT, or DQ_WAIT_FAILED when closed or when the implementation
    // object could not be made. ms may be DQ_INFINITE.
    virtual std::uint32_t lock(std::uint32_t ms);
    // Releases one level of ownership; 0 when the calling thread does not own it.
    virtual int unlock();
    virtual bool tryLock(std::uint32_t ms); // true when lock returned DQ_WAIT_OBJECT_0
    // The implementation object (owned by this object), or null.
    virtual CMutexImp* implementation();

private:
    CDQMutex(const CDQMutex&) = delete;
    CDQMutex& operator=(const CDQMutex&) = delete;
    CMutexImp* imp_;
};
