/*
 * Keeps the module's load handle in two atomics, set together by setModuleHandles and read through
 * separate getters; both are null until the first set.
 */
#include <atomic>

#include "ModuleHandle.h"
#include "sdk/vst/PluginModule.h"

namespace Kolvarden {

namespace {
std::atomic<void*> gModuleHandle { nullptr };
std::atomic<void*> gEditorModuleHandle { nullptr };
} // namespace

void* getModuleHandle()
{
    return gModuleHandle.load();
}
void* getEditorModuleHandle()
{
    return gEditorModuleHandle.load();
}

void setModuleHandles(void* handle)
{
    gModuleHandle.store(handle);
    gEditorModuleHandle.store(handle);
}

} // namespace Kolvarden
