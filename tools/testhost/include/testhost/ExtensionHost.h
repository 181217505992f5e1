#pragma once
// The test host as a host extension sees it: the host context with its service locator and
// the services behind it, the object manager that knows every loaded module's classes by
// "UID", the modules themselves and the call log. The harness plays the host's GUI thread:
// every call into the modules runs on the thread that drives it. [main-thread]
//
// Shared services: object manager, translation, skin, idle, action, dependency, port
// registry, project notification, termination check, device-setup call, audio driver, device
// registry. Kinds
// (a new object per request): attribute store, port list, memory stream and the four host
// value kinds.

#include <memory>
#include <string>
#include <vector>

#include "sdk/base/IPtr.h"
#include "testhost/ActionService.h"
#include "testhost/AudioDriverInfo.h"
#include "testhost/CallLog.h"
#include "testhost/DependencyService.h"
#include "testhost/DeviceRegistry.h"
#include "testhost/DeviceSetupCall.h"
#include "testhost/ExtensionModule.h"
#include "testhost/FactoryClasses.h"
#include "testhost/HostChannels.h"
#include "testhost/HostContext.h"
#include "testhost/HostProject.h"
#include "testhost/IdleService.h"
#include "testhost/ModuleResources.h"
#include "testhost/ObjectManager.h"
#include "testhost/PortRegistry.h"
#include "testhost/PresetMedia.h"
#include "testhost/ProjectNotificationService.h"
#include "testhost/SkinService.h"
#include "testhost/TerminationCheck.h"
#include "testhost/TranslationService.h"
#include "testhost/VstModule.h"

namespace qb::testhost {

class ExtensionHost {
public:
    ExtensionHost();
    // Stops the services, drops the host's objects and unloads the modules.
    ~ExtensionHost();
    ExtensionHost(const ExtensionHost&) = delete;
    ExtensionHost& operator=(const ExtensionHost&) = delete;

    // Loads an extension module and makes its classes creatable by "UID" and its resources
    // readable by the translation and skin services; false with a reason.
    bool loadExtension(const std::string& path, std::string& error);
    // The same for a plug-in bundle (NAME.vst3).
    bool loadBundle(const std::string& bundlePath, std::string& error);
    // Every class of the loaded modules, in load and factory order.
    const std::vector<RegisteredClass>& classes() const { return classes_; }

    // Creates each loaded class of category "Service" once, in load order, and initialises
    // it with the host context; false with a reason when one cannot be created or refuses.
    // Services that started stay running.
    bool startServices(std::string& error);
    // Terminates the running services in reverse order and releases them. A refused
    // terminate is asked again with the termination check answering yes. False when one
    // still refuses (it is released all the same).
    bool stopServices();
    size_t serviceCount() const { return services_.size(); }
    // The running service at index, no reference added.
    Kolvarden::FUnknown* service(size_t index) const;

    // Idle rounds as the host's GUI thread runs them: deferred dependency changes first,
    // then every idle handler.
    void pumpIdle(int rounds = 1);

    CallLog& log() { return *log_; }
    // Empties the host's records of calls (the call log, the object manager's calls, the
    // templates built), which otherwise grow with every call a long run makes.
    void clearRecords();
    std::shared_ptr<CallLog> sharedLog() const { return log_; }
    HostContext& context() { return *context_; }
    ObjectManager& objects() { return *objects_; }
    TranslationService& translation() { return *translation_; }
    SkinService& skin() { return *skin_; }
    IdleService& idle() { return *idle_; }
    ActionService& actions() { return *actions_; }
    DependencyService& dependencies() { return *dependencies_; }
    PortRegistry& ports() { return *ports_; }
    ProjectNotificationService& projects() { return *projects_; }
    TerminationCheck& termination() { return *termination_; }
    DeviceSetupCall& setupCall() { return *setupCall_; }
    AudioDriverInfo& driver() { return *driver_; }
    DeviceRegistry& devices() { return *devices_; }

    // The host's mixer: the device "VST Mixer" (in the device registry) with its node
    // "Channels".
    HostDeviceNode& mixer() { return *mixer_; }
    HostDeviceNode& channelFolder() { return *channelFolder_; }
    // A new channel under "Channels" (held by the folder); the channel-tree's dependents hear
    // of it with announceChannels.
    HostChannel* addChannel(const std::string& name, bool input, std::vector<PortInfo> ports);
    bool removeChannel(HostChannel* channel);
    // update(mixer, 1) to the mixer's dependents: its channels changed.
    int announceChannels();

    // Projects as the user opens, switches, saves and closes them. A new or opened project is
    // loaded (willLoad) and becomes the current one (attached); switching deactivates the
    // current one (willClose) before the other becomes current; closing sends willClose and
    // closed. open answers null for a file that cannot be read.
    HostProject* newProject(const std::string& name);
    HostProject* openProject(const std::string& name, const std::string& path);
    void switchProject(HostProject* to);
    bool saveProject(HostProject* project, const std::string& path);
    void closeProject(HostProject* project);
    HostProject* currentProject() const { return current_; }
    // The modified check the host makes before it asks to save.
    void checkProjectModified(HostProject* project);

    // The preset library's streams, and every preset view made so far.
    PresetMediaStreams& presetMedia() { return *presetMedia_; }
    std::vector<PresetView*> presetViews() const;

private:
    void registerClasses(Kolvarden::IPluginFactory* factory);
    // Keeps a project that was just made or read, loads it and makes it the current one.
    HostProject* loaded(const Kolvarden::IPtr<HostProject>& project);

    std::shared_ptr<CallLog> log_;
    // Before the services that read it.
    ModuleResources resources_;
    Kolvarden::IPtr<HostContext> context_;
    Kolvarden::IPtr<ObjectManager> objects_;
    Kolvarden::IPtr<TranslationService> translation_;
    Kolvarden::IPtr<SkinService> skin_;
    Kolvarden::IPtr<IdleService> idle_;
    Kolvarden::IPtr<ActionService> actions_;
    Kolvarden::IPtr<DependencyService> dependencies_;
    Kolvarden::IPtr<PortRegistry> ports_;
    Kolvarden::IPtr<ProjectNotificationService> projects_;
    Kolvarden::IPtr<TerminationCheck> termination_;
    Kolvarden::IPtr<DeviceSetupCall> setupCall_;
    Kolvarden::IPtr<AudioDriverInfo> driver_;
    Kolvarden::IPtr<DeviceRegistry> devices_;
    Kolvarden::IPtr<PresetMediaStreams> presetMedia_;
    std::vector<Kolvarden::IPtr<PresetView>> presetViews_;
    std::vector<Kolvarden::IPtr<HostProject>> openProjects_;
    HostProject* current_ = nullptr;
    Kolvarden::IPtr<HostDeviceNode> mixer_;
    Kolvarden::IPtr<HostDeviceNode> channelFolder_;
    std::vector<std::unique_ptr<ExtensionModule>> extensions_;
    std::vector<std::unique_ptr<VstModule>> bundles_;
    std::vector<RegisteredClass> classes_;
    // Made by the object manager, each given back through it when stopped.
    std::vector<Kolvarden::FUnknown*> services_;
};

} // namespace qb::testhost
