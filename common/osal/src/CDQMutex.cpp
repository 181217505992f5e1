/*
 * Forwards mutex calls to an implementation made by the factory and owned here. If that could not
 * be allocated, create, open and tryLock return false and unlock returns 0.
 */
#include "osal/CDQMutex.h"

#include "osal/CDQFactory.h"
#include "osal/CMutexImp.h"

CDQMutex::CDQMutex()
    : imp_(CDQFactory().createMutexImp())
{
}

CDQMutex::~CDQMutex()
{
    delete imp_;
}

bool CDQMutex::create(const char* name)
{
    return imp_ && imp_->create(name);
}

bool CDQMutex::open(const char* name)
{
    return imp_ && imp_->open(name);
}

void CDQMutex::close()
{
    if (imp_)
        imp_->close();
}

std::uint32_t CDQMutex::lock(std::uint32_t ms)
{
    return imp_ ? imp_->lock(ms) : DQ_WAIT_FAILED; // no implementation: nothing is owned
}

int CDQMutex::unlock()
{
    return imp_ ? imp_->unlock() : 0;
}

bool CDQMutex::tryLock(std::uint32_t ms)
{
    return imp_ && imp_->tryLock(ms);
}

CMutexImp* CDQMutex::implementation()
{
    // Ownership stays here: the pointer may be null and dies with this object.
    return imp_;
}
