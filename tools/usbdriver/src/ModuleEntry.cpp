// The module's four exports: the class factory of the driver object and its registration
// under the driver's class id.
#include "UsbBulkObjects.h"

#include <new>

namespace qb318::usbdriver {
namespace {

std::atomic<long> g_locks { 0 };

class UsbBulkFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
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
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto core = DriverCore::create();
        if (!core)
            return E_OUTOFMEMORY;
        auto* bulk = new (std::nothrow) UsbBulk(std::move(core));
        if (!bulk)
            return E_OUTOFMEMORY;
        const HRESULT hr = bulk->QueryInterface(iid, out);
        bulk->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock == TRUE)
            ++g_locks;
        else if (g_locks > 0)
            --g_locks;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_ { 1 };
};

} // namespace
} // namespace qb318::usbdriver

using namespace qb318::usbdriver;

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_UsbBulk)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) UsbBulkFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" HRESULT DllCanUnloadNow() { return liveObjects() == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    return ComRegisterInprocServer(CLSID_UsbBulk, u"QB318 USB bulk driver",
                                   reinterpret_cast<const void*>(&DllRegisterServer), u"Both");
}

extern "C" HRESULT DllUnregisterServer() { return ComUnregisterInprocServer(CLSID_UsbBulk); }
