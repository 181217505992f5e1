/*
 * Binds the wrappers to the POSIX implementations; the caller owns the result, which is null when
 * memory runs out.
 */
#include "osal/CDQFactory.h"

#include "CPosixEventImp.h"
#include "CPosixMutexImp.h"
#include "CPosixThreadImp.h"

#include <new>

CEventImp* CDQFactory::createEventImp()
{
    return new (std::nothrow) CPosixEventImp();
}

CMutexImp* CDQFactory::createMutexImp()
{
    return new (std::nothrow) CPosixMutexImp();
}

CThreadImp* CDQFactory::createThreadImp()
{
    return new (std::nothrow) CPosixThreadImp();
}
