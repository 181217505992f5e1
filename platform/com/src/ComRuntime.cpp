// Thread initialisation counts, in-process class registration and object creation.
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "com/ComApi.h"
#include "com/ComTestHooks.h"
#include "com/ErrorReason.h"
#include "registry/Registry.h"
#include "text/Trace.h"
#include "text/Utf.h"

namespace {

// One count per thread. Object creation below does not consult it, so creating works at depth 0
// too.
thread_local int t_initDepth = 0;
thread_local std::string t_errorReason;

// An entry owns one reference to object, taken in CoRegisterClassObject and given up in
// CoRevokeClassObject.
struct RegisteredClass {
    DWORD cookie;
    CLSID clsid;
    DWORD clsctx;
    IUnknown* object;
};

std::mutex g_classesMutex;
std::vector<RegisteredClass> g_classes; // later registrations last
DWORD g_nextCookie = 1;

// Recursive: a module's static initialisers, run inside dlopen, may create objects too.
std::recursive_mutex g_modulesMutex;
// Modules are never unloaded: objects, threads and static tables of a module may outlive
// every reference the runtime can see.
std::map<std::string, PFN_DllGetClassObject> g_modules;

// The registered class object for clsid with an added reference, or null.
IUnknown* registeredClass(REFCLSID clsid, DWORD clsctx)
{
    // The reference is added under the lock: a revoke on another thread could otherwise release
    // the last one between the match and the AddRef.
    std::lock_guard lock(g_classesMutex);
    // Backwards, so the latest matching registration wins. One shared context bit is enough to
    // match.
    for (auto it = g_classes.rbegin(); it != g_classes.rend(); ++it) {
        if (it->clsid == clsid && (it->clsctx & clsctx)) {
            it->object->AddRef();
            return it->object;
        }
    }
    return nullptr;
}

// Successes alone are cached, so a module that failed is tried again on the next call. The lock is
// held across dlopen, so two threads asking for one path do not both load it.
HRESULT moduleEntry(const std::string& path, PFN_DllGetClassObject& entry)
{
    std::lock_guard lock(g_modulesMutex);
    if (auto it = g_modules.find(path); it != g_modules.end()) {
        entry = it->second;
        return S_OK;
    }
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's words name the file and why (no memory to map it, a library missing).
        const char* why = ::dlerror();
        qb::text::trace("com: cannot load %s: %s", path.c_str(), why ? why : "");
        CoSetErrorReason(why ? why : path + " cannot be loaded");
        return CO_E_DLLNOTFOUND;
    }
    entry = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(handle, "DllGetClassObject"));
    if (!entry) {
        qb::text::trace("com: %s has no DllGetClassObject", path.c_str());
        return CO_E_ERRORINDLL;
    }
    g_modules.emplace(path, entry);
    return S_OK;
}

// The server module registered for clsid in the given context.
HRESULT registeredModule(REFCLSID clsid, DWORD clsctx, std::string& path)
{
    // The server key wins when both bits are set, as with CLSCTX_INPROC.
    const char16_t* server = (clsctx & CLSCTX_INPROC_SERVER) ? u"InprocServer32" : u"InprocHandler32";
    // 32 digits, 4 dashes and 2 braces make 38 characters; the terminating zero makes 39.
    char16_t braced[39];
    StringFromGUID2(clsid, braced, 39);
    const std::u16string key = u"CLSID\\" + std::u16string(braced) + u"\\" + server;
    std::u16string value;
    const LSTATUS status = RegGetString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, value);
    // A missing key or a value that is not text counts as unregistered; another failure means the
    // store could not be read.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE)
        return REGDB_E_CLASSNOTREG;
    if (status != ERROR_SUCCESS) {
        qb::text::trace("com: registry read failed (%d) %s", int(status), RegLastErrorDetail().c_str());
        return REGDB_E_READREGDB;
    }
    path = qb::text::utf16ToUtf8(value);
    // A relative path would be resolved against the library search path or the working
    // folder, which the registration did not choose.
    if (path.empty() || path[0] != '/') {
        qb::text::trace("com: refusing server path '%s' (not absolute)", path.c_str());
        return CO_E_DLLNOTFOUND;
    }
    return S_OK;
}

} // namespace

HRESULT CoInitialize(void*)
{
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

// The threading model is ignored. S_FALSE is a success and is counted too, so it needs its own
// CoUninitialize: two first calls return S_OK and S_FALSE and leave the depth at 2.
HRESULT CoInitializeEx(void*, DWORD)
{
    return t_initDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // At -1 the next first initialisation would wrongly return S_FALSE.
    if (t_initDepth > 0)
        --t_initDepth;
}

int CoInitializeDepth()
{
    return t_initDepth;
}

// Class objects registered in this process are asked first, the module named in the registry after
// them.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void*, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!(clsctx & CLSCTX_INPROC))
        return REGDB_E_CLASSNOTREG;
    if (IUnknown* object = registeredClass(clsid, clsctx)) {
        const HRESULT hr = object->QueryInterface(iid, out);
        // Drops the reference registeredClass added; a successful QueryInterface holds its own.
        object->Release();
        return hr;
    }
    std::string path;
    if (const HRESULT hr = registeredModule(clsid, clsctx, path); FAILED(hr))
        return hr;
    PFN_DllGetClassObject entry = nullptr;
    if (const HRESULT hr = moduleEntry(path, entry); FAILED(hr))
        return hr;
    const HRESULT hr = entry(clsid, iid, out);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr
        = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, out);
    // The new object has its own reference, so the factory is given up whether or not creation
    // succeeded.
    factory->Release();
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD clsctx, DWORD, DWORD* cookie)
{
    if (!object || !cookie)
        return E_INVALIDARG;
    // AddRef is the object's code, so it runs before the lock is taken.
    object->AddRef();
    std::lock_guard lock(g_classesMutex);
    *cookie = g_nextCookie++;
    // A context of 0 would share no bit with a request and never match, so it is stored as the
    // in-process server context.
    g_classes.push_back({ *cookie, clsid, clsctx ? clsctx : DWORD(CLSCTX_INPROC_SERVER), object });
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* object = nullptr;
    {
        std::lock_guard lock(g_classesMutex);
        for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
            if (it->cookie == cookie) {
                object = it->object;
                g_classes.erase(it);
                break;
            }
        }
    }
    if (!object)
        return E_INVALIDARG;
    object->Release(); // outside the lock: the release may run arbitrary code
    return S_OK;
}

void CoSetErrorReason(const std::string& reason)
{
    t_errorReason = reason;
}

std::string CoTakeErrorReason()
{
    return std::exchange(t_errorReason, {});
}

std::u16string CoModulePathFromAddress(const void* address)
{
    Dl_info info {};
    if (!address || !::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    // Links are resolved so that one file gives one text: ComUnregisterInprocServer compares these
    // paths character by character. A file that no longer exists gives an empty result.
    if (!::realpath(info.dli_fname, resolved))
        return {};
    return qb::text::utf8ToUtf16(resolved);
}
