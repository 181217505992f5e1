/*
 * Creates MemAPI objects for callers of the class object and holds the lock count that, beside the
 * count of live objects, decides whether the module may unload.
 */
#include "memapi/server/MemAPIFactory.h"

#include <new>

#include "memapi/server/MemAPI.h"

namespace qb::mem {

std::atomic<LONG>& serverLockCount()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static std::atomic<LONG> count { 0 };
    return count;
}

HRESULT MemAPIFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    return qb::com::createAndQuery(outer, iid, out, [] { return new (std::nothrow) MemAPI; });
}

HRESULT MemAPIFactory::LockServer(BOOL lock)
{
    if (lock == 1)
        ++serverLockCount();
    else
        --serverLockCount();
    return S_OK;
}

} // namespace qb::mem
