// Building blocks of an in-process server module's class factory and DllGetClassObject,
// shared so that every module answers the runtime the same way.
#pragma once

#include <atomic>
#include <new>

#include "com/ComApi.h"

namespace qb::com {

// IUnknown for an object with one interface besides IUnknown: answers both, counts
// references (1 after construction) and deletes Derived at the last Release.
template <class Derived, class Interface, const IID& interfaceIid>
class SingleInterfaceObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == interfaceIid) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

protected:
    ~SingleInterfaceObject() = default;

private:
    std::atomic<ULONG> refs_ { 1 };
};

// The IUnknown part of a class factory; Derived supplies CreateInstance and LockServer.
template <class Derived>
using ClassFactoryBase = SingleInterfaceObject<Derived, IClassFactory, IID_IClassFactory>;

// CreateInstance's body: refuses an outer unknown (CLASS_E_NOAGGREGATION: an aggregated
// object would hand out the outer object's interfaces and never be freed), makes the object
// with make() (null, or std::bad_alloc thrown, means E_OUTOFMEMORY: no exception crosses to
// the caller; its reference count starts at 1), asks it for iid and drops the creation
// reference, so a refused iid destroys the object again.
template <class Make> HRESULT createAndQuery(IUnknown* outer, REFIID iid, void** out, Make make)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    decltype(make()) object = nullptr;
    try {
        object = make();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!object)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

// DllGetClassObject's body for a module that serves the one class `served` through Factory:
// CLASS_E_CLASSNOTAVAILABLE for another class, else a new factory asked for iid and released
// once (E_NOINTERFACE leaves nothing alive).
template <class Factory> HRESULT getClassObject(REFCLSID requested, REFCLSID served, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (requested != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

} // namespace qb::com
