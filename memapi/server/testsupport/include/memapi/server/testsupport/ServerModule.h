// The server module as a client process sees it: loaded by path ($QB318_MEMAPI_MODULE)
// with its four exports.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "com/com.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

// The constructor does all the work: it takes the path from the environment, opens the library and
// looks up the entry points as plain function pointers. Each problem is reported as a non-fatal
// gtest failure, so the test carries on with whatever was found. A test therefore checks loaded()
// before it calls through the pointers.
class ServerModule {
public:
    ServerModule()
    {
        const char* path = std::getenv("QB318_MEMAPI_MODULE");
        if (!path || !*path) {
            ADD_FAILURE() << "QB318_MEMAPI_MODULE is not set";
            return;
        }
        path_ = path;
        // RTLD_NOW makes a missing dependency symbol fail here instead of at the first call into
        // the module; RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded
        // later.
        handle_ = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << "cannot load " << path << ": " << ::dlerror();
            return;
        }
        canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(handle_, "DllCanUnloadNow"));
        getClassObject = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(handle_, "DllGetClassObject"));
        registerServer = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(handle_, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<PFN_DllUnregisterServer>(::dlsym(handle_, "DllUnregisterServer"));
        if (!canUnloadNow || !getClassObject || !registerServer || !unregisterServer)
            ADD_FAILURE() << "an export is missing from " << path;
    }
    // The module stays loaded, as COM keeps it.
    ~ServerModule() = default;

    // One missing export is enough for false, even when the library itself opened.
    bool loaded() const { return canUnloadNow && getClassObject && registerServer && unregisterServer; }
    const std::string& path() const { return path_; }

    PFN_DllCanUnloadNow canUnloadNow = nullptr;
    PFN_DllGetClassObject getClassObject = nullptr;
    PFN_DllRegisterServer registerServer = nullptr;
    PFN_DllUnregisterServer unregisterServer = nullptr;

private:
    std::string path_;
    void* handle_ = nullptr;
};

} // namespace qb::test
