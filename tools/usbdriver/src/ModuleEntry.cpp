// The module's four exports: the class factory of the driver object and its registration
// under the driver's class id.
#include "UsbBulkObjects.h"

#include "registry/Registry.h"

#include <new>
#include <string>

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

std::u16string classKey()
{
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(CLSID_UsbBulk, &text)))
        return {};
    std::u16string key = u"CLSID\\" + std::u16string(text);
    CoTaskMemFree(text);
    return key;
}

bool writeKey(const std::u16string& path, const std::u16string& value, const char16_t* threading)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    auto set = [&](const char16_t* name, const std::u16string& text) {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD((text.size() + 1) * sizeof(char16_t)))
            == ERROR_SUCCESS;
    };
    const bool ok = set(nullptr, value) && (!threading || set(u"ThreadingModel", threading));
    RegCloseKey(key);
    return ok;
}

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
    const std::u16string key = classKey();
    const std::u16string path = CoModulePathFromAddress(reinterpret_cast<const void*>(&DllRegisterServer));
    if (key.empty() || path.empty())
        return SELFREG_E_CLASS;
    if (!writeKey(key, u"QB318 USB bulk driver", nullptr) || !writeKey(key + u"\\InprocServer32", path, u"Both"))
        return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" HRESULT DllUnregisterServer()
{
    const std::u16string key = classKey();
    return !key.empty() && RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str()) == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}
