// A minimal in-process server: one class, one factory, the four exports, and the
// self-registration a real server performs.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <string>

#include "ProbeApi.h"

namespace {

// Live Probe objects and outstanding LockServer locks. DllCanUnloadNow reads both, and they are
// atomic because objects may be created and released on several threads.
std::atomic<ULONG> g_objects { 0 };
std::atomic<ULONG> g_locks { 0 };

class Probe final : public qb::com::SingleInterfaceObject<Probe, IComProbe, IID_IComProbe> {
public:
    Probe() { ++g_objects; }
    ~Probe() { --g_objects; }

    HRESULT describe(char16_t** text) override
    {
        if (!text)
            return E_POINTER;
        // The array includes its terminator, so sizeof covers 11 units, 22 bytes, and the copy
        // below needs no separate terminating step.
        static const char16_t name[] = u"ComProbe \u00B5";
        *text = static_cast<char16_t*>(CoTaskMemAlloc(sizeof name));
        // On this path the caller's pointer has already been set to null.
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

class ProbeFactory final : public qb::com::ClassFactoryBase<ProbeFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        // The nothrow form yields null when memory runs out, so no bad_alloc leaves through the
        // COM call.
        return qb::com::createAndQuery(outer, iid, out, [] { return new (std::nothrow) Probe; });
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
    return qb::com::getClassObject<ProbeFactory>(clsid, CLSID_ComProbe, iid, out);
}

extern "C" HRESULT DllCanUnloadNow()
{
    // One object or one lock is enough to answer S_FALSE.
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer()
{
    // The function's own address lies inside this module, which tells the callee which loaded file
    // is registering.
    return ComRegisterInprocServer(
        CLSID_ComProbe, u"ComProbe", reinterpret_cast<const void*>(&DllRegisterServer), u"Both");
}

extern "C" HRESULT DllUnregisterServer()
{
    return ComUnregisterInprocServer(CLSID_ComProbe, reinterpret_cast<const void*>(&DllUnregisterServer));
}
