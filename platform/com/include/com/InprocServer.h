// Self-registration of in-process server modules, shared by every module's
// DllRegisterServer/DllUnregisterServer.
#pragma once

#include "com/ComApi.h"

// Writes HKEY_CLASSES_ROOT\CLSID\{clsid} with the default value displayName, and its
// subkey InprocServer32 with the default value = path of the module that contains
// addressInModule and ThreadingModel = threadingModel (omitted when null). Nothing else
// (no ProgID, no type library). S_OK, or SELFREG_E_CLASS on any failure.
QB_COM_API HRESULT ComRegisterInprocServer(
    REFCLSID clsid, const char16_t* displayName, const void* addressInModule, const char16_t* threadingModel);

// Deletes HKEY_CLASSES_ROOT\CLSID\{clsid} with its whole subtree, one subkey at a time.
// S_OK, or SELFREG_E_CLASS when the key is absent or any step fails.
QB_COM_API HRESULT ComUnregisterInprocServer(REFCLSID clsid);
