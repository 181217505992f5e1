// A minimal in-process server: one class, one factory, the four exports, and the
// self-registration a real server performs.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <string>

#include "ProbeApi.h"

namespace {

std::atomic<ULONG> g_objects { 0 };
std::atomic<ULONG> g_locks { 0 };

// Reference counting and QueryInterface for an object with one interface besides
// IUnknown; Derived is deleted at the last Release.
template <typename Derived, typename Interface, const IID& iidOfInterface> class Unknown : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == iidOfInterface) {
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

private:
    std::atomic<ULONG> refs_ { 1 };
};

class Probe final : public Unknown<Probe, IComProbe, IID_IComProbe> {
public:
    Probe() { ++g_objects; }
    ~Probe() { --g_objects; }

    HRESULT describe(char16_t** text) override
    {
        if (!text)
            return E_POINTER;
        static const char16_t name[] = u"ComProbe \u00B5";
        *text = static_cast<char16_t*>(CoTaskMemAlloc(sizeof name));
        if (!*text)
            return E_OUTOFMEMORY;
        std::copy(std::begin(name), std::end(name), *text);
        return S_OK;
    }
    HRESULT release(void* block) override
    {
        CoTaskMemFree(block);
        return S_OK;
    }
    ULONG liveObjects() override { return g_objects; }
};

class ProbeFactory final : public Unknown<ProbeFactory, IClassFactory, IID_IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* probe = new (std::nothrow) Probe;
        if (!probe)
            return E_OUTOFMEMORY;
        const HRESULT hr = probe->QueryInterface(iid, out);
        probe->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock == TRUE)
            ++g_locks;
        else
            --g_locks;
        return S_OK;
    }
};

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_ComProbe)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ProbeFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    return ComRegisterInprocServer(CLSID_ComProbe, u"ComProbe", reinterpret_cast<const void*>(&DllRegisterServer),
                                   u"Both");
}

extern "C" HRESULT DllUnregisterServer() { return ComUnregisterInprocServer(CLSID_ComProbe); }
