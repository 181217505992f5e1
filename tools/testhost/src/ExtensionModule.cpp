/*
 * Loads a plugin library with dlopen, looks up its three entry points, runs InitDll and takes one
 * factory from it. load fills the module step by step, so an early return lets the destructor undo
 * just what was reached. unload goes the other way: factory, ExitDll, then dlclose.
 */
#include "testhost/ExtensionModule.h"

#include <dlfcn.h>

#include <utility>

namespace qb::testhost {

using namespace Kolvarden;

namespace {

// dlerror clears the pending message as it returns it, so it is called once and the result kept.
std::string dlReason()
{
    const char* why = dlerror();
    return why ? why : "unknown error";
}

} // namespace

std::unique_ptr<ExtensionModule> ExtensionModule::load(const std::string& path, std::string& error)
{
    std::unique_ptr<ExtensionModule> module(new ExtensionModule);
    module->path_ = path;
    module->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->handle_) {
        error = "cannot load " + path + ": " + dlReason();
        return nullptr;
    }
    using BoolProc = bool (*)();
    using FactoryProc = IPluginFactory* (*)();
    auto initDll = reinterpret_cast<BoolProc>(dlsym(module->handle_, "InitDll"));
    auto exitDll = reinterpret_cast<BoolProc>(dlsym(module->handle_, "ExitDll"));
    auto getFactory = reinterpret_cast<FactoryProc>(dlsym(module->handle_, "GetPluginFactory"));
    if (!initDll || !exitDll || !getFactory) {
        error = "missing InitDll, ExitDll or GetPluginFactory in " + path;
        return nullptr;
    }
    if (!initDll()) {
        error = "InitDll refused in " + path;
        return nullptr;
    }
    // Set only once InitDll has succeeded, so a library that refused is closed without a call to
    // ExitDll.
    module->exitDll_ = exitDll;
    module->factory_ = getFactory();
    if (!module->factory_) {
        error = "GetPluginFactory returned null in " + path;
        return nullptr;
    }
    return module;
}

// Each member is emptied with std::exchange before use, so a second call, such as the
// destructor's, finds nothing left to undo. If ExitDll and dlclose both fail, error keeps the
// dlclose message.
bool ExtensionModule::unload(std::string& error, uint32* lastFactoryCount)
{
    bool ok = true;
    IPluginFactory* f = std::exchange(factory_, nullptr);
    uint32 left = f ? f->release() : 0;
    if (lastFactoryCount)
        *lastFactoryCount = left;
    if (auto exitDll = std::exchange(exitDll_, nullptr); exitDll && !exitDll()) {
        error = "ExitDll failed for " + path_;
        ok = false;
    }
    if (void* h = std::exchange(handle_, nullptr); h && dlclose(h) != 0) {
        error = "cannot unload " + path_ + ": " + dlReason();
        ok = false;
    }
    return ok;
}

ExtensionModule::~ExtensionModule()
{
    std::string ignored;
    unload(ignored);
}

} // namespace qb::testhost
