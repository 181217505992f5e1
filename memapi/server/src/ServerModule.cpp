// Entry points of the server module: class object, unload check and self-registration
// under HKEY_CLASSES_ROOT\CLSID\{class id}.
#include <new>
#include <string>

#include "memapi/IQBMemAPI.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/MemAPIFactory.h"
#include "registry/Registry.h"

#define QB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::u16string classKey()
{
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(CLSID_MemAPI, &text)))
        return {};
    std::u16string key = u"CLSID\\" + std::u16string(text);
    CoTaskMemFree(text);
    return key;
}

LSTATUS setText(HKEY key, const char16_t* name, const std::u16string& value)
{
    // The size counts the terminating zero.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(char16_t)));
}

LSTATUS createWithDefault(const std::u16string& path, const std::u16string& value, HKEY* opened)
{
    LSTATUS s = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, opened, nullptr);
    if (s == ERROR_SUCCESS)
        s = setText(*opened, nullptr, value);
    return s;
}

} // namespace

QB_EXPORT HRESULT DllCanUnloadNow()
{
    return memapi::memapiObjectCount() == 0 && memapi::serverLockCount() == 0 ? S_OK : S_FALSE;
}

QB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_MemAPI)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) memapi::MemAPIFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

QB_EXPORT HRESULT DllRegisterServer()
{
    const std::u16string key = classKey();
    const std::u16string path = CoModulePathFromAddress(reinterpret_cast<const void*>(&DllRegisterServer));
    if (key.empty() || path.empty())
        return SELFREG_E_CLASS;
    HKEY classKeyHandle = nullptr;
    LSTATUS s = createWithDefault(key, u"MemAPI", &classKeyHandle);
    if (classKeyHandle)
        RegCloseKey(classKeyHandle);
    if (s != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    HKEY server = nullptr;
    s = createWithDefault(key + u"\\InprocServer32", path, &server);
    if (s == ERROR_SUCCESS)
        s = setText(server, u"ThreadingModel", u"Both");
    if (server)
        RegCloseKey(server);
    return s == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

QB_EXPORT HRESULT DllUnregisterServer()
{
    const std::u16string key = classKey();
    if (key.empty())
        return SELFREG_E_CLASS;
    // A registration that is not there is an error, as is any other failure on the way.
    HKEY existing = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &existing) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    RegCloseKey(existing);
    return RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str()) == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}
