// Self-registration of in-process server modules, shared by every module's
// DllRegisterServer/DllUnregisterServer.
#pragma once

#include <string>

#include "com/ComApi.h"

// Writes HKEY_CLASSES_ROOT\CLSID\{clsid} with the default value displayName, and its
// subkey InprocServer32 with the default value = path of the module that contains
// addressInModule and ThreadingModel = threadingModel (omitted when null). Nothing else
// (no ProgID, no type library). S_OK, or SELFREG_E_CLASS on any failure.
QB_COM_API HRESULT ComRegisterInprocServer(
    REFCLSID clsid, const char16_t* displayName, const void* addressInModule, const char16_t* threadingModel);

// Deletes HKEY_CLASSES_ROOT\CLSID\{clsid} with its whole subtree, one subkey at a time, while
// the default value of its InprocServer32 names the module that contains addressInModule: the
// class registered by another copy of the module (another install's) stays. S_OK, or
// SELFREG_E_CLASS when the key is absent, names another module or none, or any step fails.
QB_COM_API HRESULT ComUnregisterInprocServer(REFCLSID clsid, const void* addressInModule);
// Why this thread's last ComUnregisterInprocServer failed, for a message: the class's key and
// the module it names, or the failing step; "" after a success.
QB_COM_API std::string ComUnregisterProblem();

// What this thread's last ComUnregisterInprocServer found, for a program to decide by.
enum class ComUnregisterOutcome {
    kUnregistered,
    kNotRegistered, // the class's key is absent
    kRegisteredElsewhere, // its InprocServer32 names another module, or none
    kFailed, // any step failed; also before the first call on the thread
};
QB_COM_API ComUnregisterOutcome ComUnregisterLastOutcome();
