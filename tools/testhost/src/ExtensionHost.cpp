/*
 * Builds a host for extension modules and plug-in bundles: it creates the services, offers them
 * through one context and takes everything down again. Loading a module registers its classes, and
 * startServices() then creates and initialises those in the "Service" category, so modules have to
 * be loaded before it is called. Opening, switching and closing projects sends notices through the
 * project service. The destructor works in an order that keeps module code loaded until the
 * objects made from it have been let go.
 */
#include "testhost/ExtensionHost.h"

#include <filesystem>

#include "extension/HostServiceIds.h"
#include "extension/IHostValue.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/AttributeStore.h"
#include "testhost/HostValue.h"
#include "testhost/LoggedObjectManager.h"
#include "testhost/MemoryStream.h"
#include "testhost/PortList.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {

// The caller names the interface to cast through, which picks one path to FUnknown where a class
// has several. No reference is added.
template <class I, class T> FUnknown* asUnknown(T* object)
{
    return static_cast<I*>(object);
}

} // namespace

// Several initialisers use log_, resources_, objects_ or dependencies_. Members are built in the
// order the class declares them, so these must be declared before their users.
ExtensionHost::ExtensionHost()
    : log_(std::make_shared<CallLog>())
    , context_(make<HostContext>(log_))
    , objects_(make<ObjectManager>())
    , translation_(make<TranslationService>(log_, resources_))
    , skin_(make<SkinService>(log_, resources_))
    , idle_(make<IdleService>(log_))
    , actions_(make<ActionService>(log_))
    , dependencies_(make<DependencyService>(log_))
    , ports_(make<PortRegistry>(log_, dependencies_.get()))
    , projects_(make<ProjectNotificationService>(log_))
    , termination_(make<TerminationCheck>(log_))
    , setupCall_(make<DeviceSetupCall>(log_))
    , driver_(make<AudioDriverInfo>(log_))
    , devices_(make<DeviceRegistry>(log_, objects_.get()))
    , presetMedia_(make<PresetMediaStreams>(log_))
    , mixer_(make<HostDeviceNode>(log_, "VST Mixer"))
    , channelFolder_(make<HostDeviceNode>(log_, "Channels"))
{
    // Devices receive this context in initialize(), so it is set before any module can ask for
    // one.
    devices_->setHostContext(asUnknown<IZRPXHostAccess>(context_.get()));
    HostContext& c = *context_;
    // Callers of the context get the logging wrapper, while the host itself calls objects_
    // directly. No member keeps the wrapper, so its life depends on the context.
    c.addService(IZRPXObjectManager::iid, "IZRPXObjectManager",
        asUnknown<IZRPXObjectManager>(make<LoggedObjectManager>(log_, objects_.get()).get()));
    c.addService(
        ITranslationService::iid, "ITranslationService", asUnknown<ITranslationService>(translation_.get()));
    c.addService(ISkinService::iid, "ISkinService", asUnknown<ISkinService>(skin_.get()));
    c.addService(IIdleService::iid, "IIdleService", asUnknown<IIdleService>(idle_.get()));
    c.addService(IActionService::iid, "IActionService", asUnknown<IActionService>(actions_.get()));
    c.addService(kDependencyServiceIid, "IUpdateHandler", asUnknown<IUpdateHandler>(dependencies_.get()));
    c.addService(IPortRegistry::iid, "IPortRegistry", asUnknown<IPortRegistry>(ports_.get()));
    c.addService(IProjectNotificationService::iid, "IProjectNotificationService",
        asUnknown<IProjectNotificationService>(projects_.get()));
    c.addService(
        ITerminationCheck::iid, "ITerminationCheck", asUnknown<ITerminationCheck>(termination_.get()));
    c.addService(IDeviceSetupCall::iid, "IDeviceSetupCall", asUnknown<IDeviceSetupCall>(setupCall_.get()));
    c.addService(IAudioDriverInfo::iid, "IAudioDriverInfo", asUnknown<IAudioDriverInfo>(driver_.get()));
    c.addService(IDeviceRegistry::iid, "IDeviceRegistry", asUnknown<IDeviceRegistry>(devices_.get()));

    // The folder hangs below the mixer, and the mixer is a named device, so channels added later
    // by addChannel() can be reached from the device registry.
    mixer_->addChild("Channels", asUnknown<IHostDeviceNode>(channelFolder_.get()));
    devices_->addHostDevice("VST Mixer", asUnknown<IHostDeviceNode>(mixer_.get()));
    // What the host hands its skin service on request: an object of its own, nothing more.
    c.addService(
        kSkinHostObjectIid, "SkinHostObject", asUnknown<FUnknown>(make<HostObject<FUnknown>>().get()));

    c.addService(
        IPresetMediaStreams::iid, "IPresetMediaStreams", asUnknown<IPresetMediaStreams>(presetMedia_.get()));

    // The makers that need only the log capture this copy; the preset view maker captures the
    // host, because it also records what it made.
    auto log = log_;
    c.addKind(IPresetView::iid, "IPresetView", [this] {
        auto view = make<PresetView>(log_);
        presetViews_.push_back(view);
        // This reference is for the caller. The one in presetViews_ keeps the view readable after
        // the caller has released its own.
        view->addRef();
        return asUnknown<IPresetView>(view.get());
    });
    // The host keeps no pointer to these objects, so the first reference goes straight to whoever
    // asked.
    c.addKind(IProjectAttributes::iid, "IProjectAttributes",
        [log] { return asUnknown<IProjectAttributes>(new AttributeStore(log)); });
    c.addKind(IPortList::iid, "IPortList", [log] { return asUnknown<IPortList>(new PortList(log)); });
    // Handed out as FUnknown; the caller asks it for IBStream.
    c.addKind(
        kMemoryStreamKind, "MemoryStream", [] { return asUnknown<IBStream>(new MemoryStream); },
        FUnknown::iid);
    struct KindName {
        HostValue::Kind kind;
        const char* name;
    };
    for (auto [kind, name] : { KindName { HostValue::Kind::OnOff, "OnOffValue" },
             KindName { HostValue::Kind::Stepped, "SteppedValue" },
             KindName { HostValue::Kind::TextList, "TextListValue" },
             KindName { HostValue::Kind::Matrix, "MatrixValue" } }) {
        // The init-capture copies the value out of the structured binding, so the stored maker
        // does not depend on the loop.
        c.addKind(HostValue::kindIid(kind), name,
            [log, kind = kind] { return asUnknown<IHostValue>(new HostValue(log, kind)); });
    }
}

ExtensionHost::~ExtensionHost()
{
    // Services stop while the context is still filled, so their terminate() can still reach the
    // host's services.
    stopServices();
    // Nothing of a module may outlive it: its windows, panes, controllers and projects' links.
    skin_->closeAll();
    for (const auto& channel : channelFolder_->channels())
        channel->setPaneController(nullptr);
    openProjects_.clear();
    presetViews_.clear();
    devices_->removeAll();
    devices_->setHostContext(nullptr);
    // Emptied only after the devices are gone, since they were initialised with this context and
    // may use it while terminating.
    context_->clearServices();
    // Withdrawn before the unloading below, because the registered classes come from the modules'
    // factories.
    unregisterFactoryClasses(*objects_, classes_);
    classes_.clear();
    std::string ignored;
    // Last loaded goes first, so a module that leans on an earlier one is unloaded before it.
    for (auto it = extensions_.rbegin(); it != extensions_.rend(); ++it) {
        // The handle has to be read and removed while the module is still loaded.
        resources_.removeModule((*it)->handle());
        (*it)->unload(ignored);
    }
    for (auto it = bundles_.rbegin(); it != bundles_.rend(); ++it) {
        void* factory3 = nullptr;
        if ((*it)->factory() && (*it)->factory()->queryInterface(IPluginFactory3::iid, &factory3) == kResultOk
            && factory3) {
            // Takes back the context loadBundle() gave, so the factory does not keep it past the
            // host.
            static_cast<IPluginFactory3*>(factory3)->setHostContext(nullptr);
            static_cast<IPluginFactory3*>(factory3)->release();
        }
        (*it)->unload(ignored);
    }
}

HostChannel* ExtensionHost::addChannel(const std::string& name, bool input, std::vector<PortInfo> ports)
{
    auto channel = make<HostChannel>(log_, name, input, std::move(ports));
    channelFolder_->addChild(name, asUnknown<IHostChannel>(channel.get()));
    // A borrowed pointer: the local reference ends here, and the folder's child entry is what
    // keeps the channel.
    return channel.get();
}

bool ExtensionHost::removeChannel(HostChannel* channel)
{
    if (!channel)
        return false;
    // Holds the channel through the call, as removeChild() may drop the last other reference.
    IPtr<HostChannel> keep(channel);
    channel->setPaneController(nullptr);
    return channelFolder_->removeChild(asUnknown<IHostChannel>(channel));
}

int ExtensionHost::announceChannels()
{
    // Calls notify() directly, so the log shows the updates but no triggerUpdates line. The result
    // is the number of dependents told.
    return dependencies_->notify(asUnknown<IHostDeviceNode>(mixer_.get()), IDependent::kChanged);
}

HostProject* ExtensionHost::newProject(const std::string& name)
{
    return loaded(make<HostProject>(log_, name));
}

HostProject* ExtensionHost::openProject(const std::string& name, const std::string& path)
{
    auto project = make<HostProject>(log_, name);
    // A project that fails to load is dropped here without any notice, and the current project
    // stays as it was.
    return project->load(path) ? loaded(project) : nullptr;
}

HostProject* ExtensionHost::loaded(const IPtr<HostProject>& project)
{
    openProjects_.push_back(project);
    FUnknown* self = asUnknown<IHostProject>(project.get());
    // The old project hears WillClose but stays in openProjects_, so switchProject() can return to
    // it. current_ still names it until all notices are out.
    if (current_)
        projects_->send(ProjectNotificationService::Event::WillClose, asUnknown<IHostProject>(current_));
    projects_->send(ProjectNotificationService::Event::WillLoad, self);
    projects_->send(ProjectNotificationService::Event::Attached, self);
    current_ = project.get();
    return current_;
}

void ExtensionHost::switchProject(HostProject* to)
{
    if (!to || to == current_)
        return;
    if (current_)
        projects_->send(ProjectNotificationService::Event::WillClose, asUnknown<IHostProject>(current_));
    // No WillLoad here, unlike in loaded(), because the project is already open.
    projects_->send(ProjectNotificationService::Event::Attached, asUnknown<IHostProject>(to));
    current_ = to;
}

bool ExtensionHost::saveProject(HostProject* project, const std::string& path)
{
    return project && project->save(path);
}

void ExtensionHost::closeProject(HostProject* project)
{
    if (!project)
        return;
    // The list may hold the last reference, so this one keeps the project alive until the erase
    // below has finished.
    IPtr<HostProject> keep(project);
    FUnknown* self = asUnknown<IHostProject>(project);
    projects_->send(ProjectNotificationService::Event::WillClose, self);
    projects_->send(ProjectNotificationService::Event::Closed, self);
    // No other open project takes its place; current_ stays null until one is loaded or switched
    // to.
    if (current_ == project)
        current_ = nullptr;
    std::erase_if(openProjects_, [project](const IPtr<HostProject>& p) { return p.get() == project; });
}

void ExtensionHost::checkProjectModified(HostProject* project)
{
    projects_->send(ProjectNotificationService::Event::CheckModified, asUnknown<IHostProject>(project));
}

std::vector<PresetView*> ExtensionHost::presetViews() const
{
    std::vector<PresetView*> out;
    for (const auto& v : presetViews_)
        out.push_back(v.get());
    return out;
}

void ExtensionHost::registerClasses(IPluginFactory* factory)
{
    for (RegisteredClass& c : registerFactoryClasses(*objects_, factory))
        classes_.push_back(std::move(c));
}

bool ExtensionHost::loadExtension(const std::string& path, std::string& error)
{
    auto module = ExtensionModule::load(path, error);
    if (!module)
        return false;
    // The factory and the handle are read before the module is moved into the list, since the
    // local pointer is empty afterwards.
    registerClasses(module->factory());
    // Registers the file name without its folders: "/tmp/demo/a.so" becomes "a.so".
    resources_.addModule(module->handle(), std::filesystem::path(path).filename().string());
    extensions_.push_back(std::move(module));
    return true;
}

bool ExtensionHost::loadBundle(const std::string& bundlePath, std::string& error)
{
    auto module = VstModule::load(bundlePath, error);
    if (!module)
        return false;
    registerClasses(module->factory());
    // As Linux hosts do, the module's timers get the host's run loop through its factory.
    void* factory3 = nullptr;
    if (module->factory()->queryInterface(IPluginFactory3::iid, &factory3) == kResultOk && factory3) {
        static_cast<IPluginFactory3*>(factory3)->setHostContext(asUnknown<IZRPXHostAccess>(context_.get()));
        static_cast<IPluginFactory3*>(factory3)->release();
    }
    bundles_.push_back(std::move(module));
    return true;
}

bool ExtensionHost::startServices(std::string& error)
{
    for (const RegisteredClass& c : classes_) {
        if (c.category != "Service")
            continue;
        FUnknown* made = objects_->createObject("UID", c.uid.c_str());
        if (!made) {
            error = "cannot create the service class " + c.uid + " \"" + c.name + "\"";
            return false;
        }
        void* base = nullptr;
        if (made->queryInterface(IPluginBase::iid, &base) != kResultOk || !base) {
            // The object is not in services_ yet, so it must be released here; after the push
            // below that is the job of stopServices().
            objects_->releaseObject(made);
            error = "the service class \"" + c.name + "\" has no IPluginBase";
            return false;
        }
        auto plugin = IPtr<IPluginBase>::adopt(static_cast<IPluginBase*>(base));
        // Listed before initialize(), so a service that refuses is still terminated and released
        // by stopServices(). Services started earlier keep running after such a failure.
        services_.push_back(made);
        log_->add("start " + log_->label(identity(made)) + " \"" + c.name + "\"");
        if (tresult r = plugin->initialize(asUnknown<IZRPXHostAccess>(context_.get())); r != kResultOk) {
            error = "the service \"" + c.name + "\" refused to initialise (" + std::to_string(r) + ")";
            return false;
        }
    }
    return true;
}

bool ExtensionHost::stopServices()
{
    bool ok = true;
    while (!services_.empty()) {
        FUnknown* service = services_.back();
        // Taken off before terminate(), last started first, so service() no longer hands out one
        // that is stopping.
        services_.pop_back();
        void* base = nullptr;
        if (service->queryInterface(IPluginBase::iid, &base) == kResultOk && base) {
            auto plugin = IPtr<IPluginBase>::adopt(static_cast<IPluginBase*>(base));
            log_->add("stop " + log_->label(identity(service)));
            if (plugin->terminate() != kResultOk) {
                // A refusal gets one more try after the termination check has been set to answer
                // true, and only the second result counts.
                termination_->setAnswer(true);
                log_->add("stop again " + log_->label(identity(service)));
                // terminate() stands on the left of the && so that it runs even when an earlier
                // service has already made ok false.
                ok = plugin->terminate() == kResultOk && ok;
            }
        }
        objects_->releaseObject(service);
    }
    return ok;
}

FUnknown* ExtensionHost::service(size_t index) const
{
    return index < services_.size() ? services_[index] : nullptr;
}

void ExtensionHost::clearRecords()
{
    log_->clear();
    skin_->clearBuilt();
}

void ExtensionHost::pumpIdle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        // Flushing comes first, so messages deferred during a tick wait for the next round; those
        // from the last round are still queued on return.
        dependencies_->flushDeferred();
        idle_->tick();
    }
}

} // namespace qb::testhost
