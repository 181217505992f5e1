#pragma once
// One loaded plug-in bundle: the shared object opened from NAME.vst3, its entry called and
// its factory taken. Unloading releases the factory, calls ModuleExit and closes the
// library. [main-thread]

#include <memory>
#include <string>

#include "sdk/vst/IPluginFactory.h"

namespace qb::testhost {

class VstModule {
public:
    // Opens bundlePath (a NAME.vst3 folder); null with a reason in error on any failure.
    static std::unique_ptr<VstModule> load(const std::string& bundlePath, std::string& error);
    // The shared object inside a bundle (NAME.vst3/Contents/x86_64-linux/NAME.so).
    static std::string libraryPathOf(const std::string& bundlePath);
    // True while the shared object at path is mapped in this process.
    static bool isLoaded(const std::string& libraryPath);

    ~VstModule();
    VstModule(const VstModule&) = delete;
    VstModule& operator=(const VstModule&) = delete;

    // The factory held by this module object (no reference added for the caller).
    Kolvarden::IPluginFactory* factory() const { return factory_; }
    // Calls the module's GetPluginFactory again; the caller owns the reference returned.
    Kolvarden::IPluginFactory* getFactoryAgain() const;
    const std::string& libraryPath() const { return libraryPath_; }
    void* handle() const { return handle_; }
    // Releases the held factory now and returns the count it answered (0: destroyed).
    Kolvarden::uint32 releaseFactory();

    // Releases the factory (reports the count it answered), calls ModuleExit and closes the
    // library. False with a reason when a step fails; idempotent.
    bool unload(std::string& error, Kolvarden::uint32* lastFactoryCount = nullptr);

private:
    VstModule() = default;
    std::string libraryPath_;
    void* handle_ = nullptr;
    Kolvarden::IPluginFactory* factory_ = nullptr;
    Kolvarden::IPluginFactory* (*getFactory_)() = nullptr;
    bool (*moduleExit_)() = nullptr;
};

} // namespace qb::testhost
