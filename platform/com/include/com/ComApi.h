// The in-process COM runtime: thread initialisation counts, object creation through the
// registry store's CLSID\{...}\InprocServer32 entries, the task allocator and class-id texts.
// Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "com/Unknown.h"

#define QB_COM_API __attribute__((visibility("default")))

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

enum : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER,
};

enum : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

enum : DWORD {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
};

// Thread-local counts only: there are no apartments, objects are called directly on any
// thread, and creation works whether or not the thread initialised. S_OK for the first
// call on a thread, S_FALSE for nested ones. The mode is accepted and ignored.
QB_COM_API HRESULT CoInitialize(void* reserved);
QB_COM_API HRESULT CoInitializeEx(void* reserved, DWORD coinit);
// Undoes one successful CoInitialize(Ex) of this thread; extra calls are ignored.
QB_COM_API void CoUninitialize();

// Creates an object of an in-process class. Class objects registered with
// CoRegisterClassObject win; otherwise the module named by the default value of
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 (InprocHandler32 for a handler-only
// context) is loaded once and kept loaded, and its DllGetClassObject asked for a factory.
// REGDB_E_CLASSNOTREG when not registered (or for a context without in-process bits),
// CO_E_DLLNOTFOUND when the path is not absolute or does not load, CO_E_ERRORINDLL when
// the module lacks DllGetClassObject, else the factory's result. *out is null on failure.
QB_COM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** out);
// The class object itself (normally IClassFactory), found as for CoCreateInstance.
QB_COM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* serverInfo, REFIID iid, void** out);

// Registers a class object for this process (used by tests and by in-process fakes); it
// takes one reference, which CoRevokeClassObject(cookie) gives back. A class registered
// twice answers with the later registration until that one is revoked.
QB_COM_API HRESULT CoRegisterClassObject(
    REFCLSID clsid, IUnknown* classObject, DWORD clsctx, DWORD flags, DWORD* cookie);
// E_INVALIDARG (nothing changes) for an unknown cookie.
QB_COM_API HRESULT CoRevokeClassObject(DWORD cookie);

// The process's one task allocator: memory from CoTaskMemAlloc in any module may be freed
// by CoTaskMemFree in any other. Alloc(0) gives a unique non-null block; null when out of
// memory. Realloc(null, n) allocates; Realloc(p, 0) frees p and returns null; on failure p
// stays valid. Free(null) does nothing.
QB_COM_API void* CoTaskMemAlloc(size_t size);
QB_COM_API void* CoTaskMemRealloc(void* block, size_t size);
QB_COM_API void CoTaskMemFree(void* block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex) in a task-allocated text the
// caller frees with CoTaskMemFree. E_INVALIDARG for a null out, E_OUTOFMEMORY.
QB_COM_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);
QB_COM_API HRESULT StringFromIID(REFIID iid, LPOLESTR* out);
// Writes the braced text with its terminator into buffer; returns the characters written
// (39) or 0 when capacity is too small.
QB_COM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
// Parses exactly the braced form (hex digits of either case). CO_E_CLASSSTRING (and
// CLSID_NULL in *out) for anything else; E_INVALIDARG for null arguments.
QB_COM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
QB_COM_API HRESULT IIDFromString(LPCOLESTR text, IID* out);

// Absolute path of the shared object (or program) containing address, as the module's own
// path for DllRegisterServer; empty when it cannot be found.
QB_COM_API std::u16string CoModulePathFromAddress(const void* address);

// Entry points every in-process server module exports (by name, unmangled).
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
