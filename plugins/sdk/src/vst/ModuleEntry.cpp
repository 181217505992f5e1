// The exported entry points of a plug-in module. Compiled into each module, not into the
// SDK library, so that each module exports its own.

#include <dlfcn.h>

#include "ModuleHandle.h"
#include "sdk/vst/PluginModule.h"

#define QB_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Hosts that do not call ModuleEntry still get a usable handle: resolve our own.
struct HandleFromLoader {
    HandleFromLoader()
    {
        Dl_info info {};
        if (!dladdr(reinterpret_cast<void*>(&Kolvarden::setModuleHandles), &info) || !info.dli_fname)
            return;
        if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
            Kolvarden::setModuleHandles(self);
            dlclose(self); // drop the count NOLOAD added; the handle stays valid while loaded
        }
    }
} gHandleFromLoader;

} // namespace

QB_MODULE_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    if (sharedLibraryHandle)
        Kolvarden::setModuleHandles(sharedLibraryHandle);
    return true;
}

// Module singletons go with the library's static teardown, which runs exactly once.
QB_MODULE_EXPORT bool ModuleExit()
{
    return true;
}

QB_MODULE_EXPORT bool InitDll()
{
    return true;
}
QB_MODULE_EXPORT bool ExitDll()
{
    return true;
}
