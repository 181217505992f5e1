// Entry points of the server module: class object, unload check and self-registration
// under HKEY_CLASSES_ROOT\CLSID\{class id}.
#include <new>

#include "memapi/IQBMemAPI.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/MemAPIFactory.h"

// C linkage keeps the names unmangled and default visibility exports them, so a loader can find
// the entry points by name.
#define QB_EXPORT extern "C" __attribute__((visibility("default")))

QB_EXPORT HRESULT DllCanUnloadNow()
{
    // A live object or an outstanding server lock is enough to keep the module loaded.
    return qb::mem::memapiObjectCount() == 0 && qb::mem::serverLockCount() == 0 ? S_OK : S_FALSE;
}

QB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    return qb::com::getClassObject<qb::mem::MemAPIFactory>(clsid, CLSID_MemAPI, iid, out);
}

QB_EXPORT HRESULT DllRegisterServer()
{
    // The threading model Both lets the object be created directly in single-threaded and
    // multithreaded apartments.
    return ComRegisterInprocServer(
        CLSID_MemAPI, u"MemAPI", reinterpret_cast<const void*>(&DllRegisterServer), u"Both");
}

QB_EXPORT HRESULT DllUnregisterServer()
{
    return ComUnregisterInprocServer(CLSID_MemAPI, reinterpret_cast<const void*>(&DllUnregisterServer));
}
