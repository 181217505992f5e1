/*
 * Loads the shared library inside a .vst3 bundle and takes it through its life, from the path and
 * the dlopen call to the entry function and the factory, then back down. load returns a module
 * only once it holds a factory; on a failure after the object exists, the destructor runs unload
 * on what was set so far. unload swaps each member for null as it goes, so a second call finds
 * nothing left to do.
 */
#include "testhost/VstModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

namespace qb::testhost {

using namespace Kolvarden;

// For example, "/x/Gain.vst3/" gives "/x/Gain.vst3/Contents/x86_64-linux/Gain.so". A leaf without
// the extension, or one that is only ".vst3", gives an empty string, which load reports as an
// error.
std::string VstModule::libraryPathOf(const std::string& bundlePath)
{
    std::string bundle = bundlePath;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    size_t slash = bundle.find_last_of('/');
    std::string leaf = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    const std::string ext = ".vst3";
    if (leaf.size() <= ext.size() || leaf.compare(leaf.size() - ext.size(), ext.size(), ext) != 0)
        return {};
    return bundle + "/Contents/x86_64-linux/" + leaf.substr(0, leaf.size() - ext.size()) + ".so";
}

bool VstModule::isLoaded(const std::string& libraryPath)
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process, but it still
    // takes a reference, which the dlclose below gives back.
    void* h = dlopen(libraryPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

std::unique_ptr<VstModule> VstModule::load(const std::string& bundlePath, std::string& error)
{
    std::string path = libraryPathOf(bundlePath);
    if (path.empty()) {
        error = "not a .vst3 bundle: " + bundlePath;
        return nullptr;
    }
    struct stat st { };
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "bundle has no library at " + path;
        return nullptr;
    }
    std::unique_ptr<VstModule> module(new VstModule);
    module->libraryPath_ = path;
    // RTLD_NOW catches unresolved symbols here rather than mid-call; LOCAL keeps modules apart.
    module->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->handle_) {
        const char* why = dlerror();
        error = std::string("cannot load ") + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(module->handle_, "ModuleEntry"));
    module->moduleExit_ = reinterpret_cast<ModuleExitProc>(dlsym(module->handle_, "ModuleExit"));
    module->getFactory_ = reinterpret_cast<GetFactoryProc>(dlsym(module->handle_, "GetPluginFactory"));
    if (!entry || !module->moduleExit_ || !module->getFactory_) {
        error = "missing ModuleEntry, ModuleExit or GetPluginFactory in " + path;
        return nullptr;
    }
    if (!entry(module->handle_)) {
        module->moduleExit_ = nullptr; // an entry that failed gets no exit call
        error = "ModuleEntry refused in " + path;
        return nullptr;
    }
    module->factory_ = module->getFactory_();
    if (!module->factory_) {
        error = "GetPluginFactory returned null in " + path;
        return nullptr;
    }
    return module;
}

IPluginFactory* VstModule::getFactoryAgain() const
{
    return getFactory_ ? getFactory_() : nullptr;
}

// Returns the count that release() reports. Zero also comes back when no factory was held.
uint32 VstModule::releaseFactory()
{
    IPluginFactory* f = std::exchange(factory_, nullptr);
    return f ? f->release() : 0;
}

// The order matters: the factory's code and the exit function live in the library, so both are
// used before dlclose can unmap it. When both later steps fail, error holds the dlclose message.
bool VstModule::unload(std::string& error, uint32* lastFactoryCount)
{
    bool ok = true;
    uint32 left = releaseFactory();
    if (lastFactoryCount)
        *lastFactoryCount = left;
    if (auto exitProc = std::exchange(moduleExit_, nullptr); exitProc && !exitProc()) {
        error = "ModuleExit failed for " + libraryPath_;
        ok = false;
    }
    if (void* h = std::exchange(handle_, nullptr); h && dlclose(h) != 0) {
        const char* why = dlerror();
        error = std::string("cannot unload ") + libraryPath_ + ": " + (why ? why : "unknown error");
        ok = false;
    }
    return ok;
}

VstModule::~VstModule()
{
    std::string ignored;
    unload(ignored);
}

} // namespace qb::testhost
