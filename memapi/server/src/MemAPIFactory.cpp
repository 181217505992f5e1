#include "memapi/server/MemAPIFactory.h"

#include <new>

#include "memapi/server/MemAPI.h"

namespace memapi {

std::atomic<LONG>& serverLockCount()
{
    static std::atomic<LONG> count { 0 };
    return count;
}

HRESULT MemAPIFactory::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG MemAPIFactory::AddRef() { return ++refs_; }

ULONG MemAPIFactory::Release()
{
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT MemAPIFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // An aggregated object would hand out the outer object's interfaces and never be freed
    // (its Release would go to the outer object); no client aggregates it.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) MemAPI;
    if (!object)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

HRESULT MemAPIFactory::LockServer(BOOL lock)
{
    if (lock == 1)
        ++serverLockCount();
    else
        --serverLockCount();
    return S_OK;
}

} // namespace memapi
