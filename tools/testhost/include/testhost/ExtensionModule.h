#pragma once
// One loaded extension module: a plain shared object exporting InitDll, ExitDll and
// GetPluginFactory. Unloading releases the factory, calls ExitDll and closes the library;
// nothing of the module may be alive by then. [main-thread]

#include <memory>
#include <string>

#include "sdk/vst/IPluginFactory.h"

namespace qb::testhost {

class ExtensionModule {
public:
    // Opens the module at path and takes its factory; null with a reason in error on any
    // failure (a module whose InitDll answers false is closed again).
    static std::unique_ptr<ExtensionModule> load(const std::string& path, std::string& error);

    ~ExtensionModule();
    ExtensionModule(const ExtensionModule&) = delete;
    ExtensionModule& operator=(const ExtensionModule&) = delete;

    // The factory held by this object (no reference added for the caller).
    Kolvarden::IPluginFactory* factory() const { return factory_; }
    void* handle() const { return handle_; }
    const std::string& path() const { return path_; }

    // False with a reason when a step fails; idempotent. lastFactoryCount receives what the
    // factory's final release answered (0: destroyed).
    bool unload(std::string& error, Kolvarden::uint32* lastFactoryCount = nullptr);

private:
    ExtensionModule() = default;
    std::string path_;
    void* handle_ = nullptr;
    Kolvarden::IPluginFactory* factory_ = nullptr;
    bool (*exitDll_)() = nullptr;
};

} // namespace qb::testhost
