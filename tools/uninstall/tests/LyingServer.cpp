// A server module whose registering and unregistering report success and do nothing: what the
// uninstall's tests put in place of a server module to show that it believes the registry store,
// not the module. Test-only.
#include "com/ComApi.h"

extern "C" HRESULT DllRegisterServer()
{
    return S_OK;
}

extern "C" HRESULT DllUnregisterServer()
{
    return S_OK;
}
