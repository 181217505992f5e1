#include "HostedModule.h"

#include <atomic>
#include <cstring>

#include "QtRunLoop.h"
#include "extension/IOrvanePlugin.h"
#include "extension/IOrvaneService.h"
#include "sdk/vst/PluginModule.h"
#include "testhost/HostApplication.h"
#include "testhost/ObjectManager.h"
#include "testhost/PlugInstance.h"
#include "testhost/ProcessData.h"
#include "testhost/ServiceGetter.h"

namespace qb::fxeditors {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::testhost::make;

namespace {

constexpr int32 kMaxBlock = 64;
constexpr double kStartRate = 48000.0;
// How often the module gets its idle round: edits to the component, meters to the controller.
constexpr int kIdleMs = 30;

std::atomic<int> gLive { 0 };

template <class I> IPtr<I> query(FUnknown* object)
{
    void* obj = nullptr;
    if (!object || object->queryInterface(I::iid, &obj) != kResultOk || !obj)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// The module's two classes as a host meets them, through a factory: the controller for its
// interface, the component for any other. The ids are the module description's, which the
// channel strip changes between its builds.
class ModuleClasses : public qb::testhost::HostObject<IPluginFactory> {
public:
    tresult getFactoryInfo(PFactoryInfo*) override { return kNotImplemented; }
    int32 countClasses() override { return 0; }
    tresult getClassInfo(int32, PClassInfo*) override { return kResultFalse; }
    tresult createInstance(FIDString, FIDString iid, void** obj) override
    {
        if (!obj || !iid)
            return kInvalidArgument;
        *obj = nullptr;
        const bool controller = iidEqual(reinterpret_cast<const int8*>(iid), IEditController::iid);
        FUnknown* made = controller ? createPluginController(nullptr) : createPluginComponent(nullptr);
        if (!made)
            return kResultFalse;
        const tresult r = made->queryInterface(reinterpret_cast<const int8*>(iid), obj);
        made->release();
        return r;
    }
};

} // namespace

// The host context the module is initialized with: the application's name, messages and
// attribute lists for the halves' connection, the application's loop, and the extension's
// service through the object manager.
class ModuleContext : public qb::testhost::HostApplication {
public:
    explicit ModuleContext(QtRunLoop* loop)
        : loop_(loop)
    {
    }
    tresult getName(String128 name) override
    {
        if (!name)
            return kInvalidArgument;
        static constexpr char16_t kName[] = u"tarnQuil QB318";
        std::memset(name, 0, sizeof(String128));
        std::memcpy(name, kName, sizeof kName);
        return kResultOk;
    }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj && iidEqual(iid, IRunLoop::iid))
            return loop_->queryInterface(iid, obj);
        return HostApplication::queryInterface(iid, obj);
    }

private:
    IPtr<QtRunLoop> loop_;
};

// The extension's service as the module meets it here: no device objects of its own (the
// window's device is attached to the effect), registrations ignored as the extension does.
class DeviceService : public qb::testhost::HostObject<IOrvaneService> {
public:
    tresult registerPlugin(IOrvanePlugin*) override { return kOrvaneServiceNotSupported; }
    tresult unregisterPlugin(IOrvanePlugin*) override { return kOrvaneServiceNotSupported; }
    tresult connectPlugin(IOrvanePlugin*) override { return kOrvaneServiceNotSupported; }
    tresult createMemAPI(IQBMemAPI** out) override
    {
        if (out)
            *out = nullptr;
        return kResultFalse;
    }
    tresult releaseMemAPI(IQBMemAPI* memApi) override { return memApi ? kResultOk : kResultFalse; }
};

// The edits the controller reports go to the component with the next idle round, as the
// extension passes them to its hosted effects.
class ModuleEditHandler : public qb::testhost::HostObject<IComponentHandler> {
public:
    explicit ModuleEditHandler(qb::testhost::ParameterChanges* input)
        : input_(input)
    {
    }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID id, ParamValue value) override
    {
        input_->add(id, 0, value);
        return kResultOk;
    }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }

private:
    qb::testhost::ParameterChanges* input_;
};

HostedModule::HostedModule() = default;

std::unique_ptr<HostedModule> HostedModule::create(QtRunLoop* loop, QString& error)
{
    std::unique_ptr<HostedModule> m(new HostedModule);
    ++gLive;
    m->context_ = IPtr<ModuleContext>::adopt(new ModuleContext(loop));
    m->objects_ = make<qb::testhost::ObjectManager>();
    m->service_ = make<DeviceService>();
    qb::testhost::registerServiceGetter(*m->objects_, m->service_.get());
    m->context_->setObjectManager(m->objects_.get());
    m->input_ = make<qb::testhost::ParameterChanges>();
    m->output_ = make<qb::testhost::ParameterChanges>();
    m->handler_ = make<ModuleEditHandler>(m->input_.get());

    // As the host extension starts an effect it hosts.
    std::string why;
    const TUID anyClass {};
    auto classes = make<ModuleClasses>();
    m->plug_ = qb::testhost::PlugInstance::create(classes.get(), anyClass, why);
    if (!m->plug_ || !m->plug_->initialize(m->context_.get(), why)) {
        error = QStringLiteral("the effect did not start: %1").arg(QString::fromStdString(why));
        return nullptr;
    }
    m->plug_->setActive(true);
    m->plug_->setComponentHandler(m->handler_.get());
    if (!m->plug_->connect(why)) {
        error = QStringLiteral("the effect's halves did not connect: %1").arg(QString::fromStdString(why));
        return nullptr;
    }
    // Without a device yet the component has no state to hand over; attaching one reads it.
    m->plug_->syncComponentState(why);
    m->setSampleRate(int(kStartRate));

    m->data_.processMode = kOffline;
    m->data_.symbolicSampleSize = kSample32;
    m->data_.inputParameterChanges = m->input_.get();
    m->data_.outputParameterChanges = m->output_.get();
    m->idle_.setInterval(kIdleMs);
    QObject::connect(&m->idle_, &QTimer::timeout, [raw = m.get()] { raw->idle(); });
    m->idle_.start();
    return m;
}

HostedModule::~HostedModule()
{
    idle_.stop();
    plug_.reset();
    if (context_)
        context_->setObjectManager(nullptr);
    --gLive;
}

IComponent* HostedModule::component() const
{
    return plug_ ? plug_->component() : nullptr;
}

IEditController* HostedModule::controller() const
{
    return plug_ ? plug_->controller() : nullptr;
}

int HostedModule::liveCount()
{
    return gLive.load();
}

void HostedModule::attach(IQBMemAPI* api, int unit)
{
    if (auto plugin = query<IOrvanePlugin>(component())) {
        plugin->attachDevice(api, uint16(unit), false);
        plugin->setDeviceFlag(api != nullptr);
    }
}

void HostedModule::setSampleRate(int hz)
{
    IAudioProcessor* processor = plug_ ? plug_->processor() : nullptr;
    if (!processor || hz <= 0)
        return;
    ProcessSetup setup { kOffline, kSample32, kMaxBlock, double(hz) };
    processor->setupProcessing(setup);
    plug_->setProcessing(false);
}

IPtr<IPlugView> HostedModule::createView()
{
    return controller() ? IPtr<IPlugView>::adopt(controller()->createView("editor")) : IPtr<IPlugView>();
}

void HostedModule::edit(ParamID id, double normalized)
{
    if (!controller())
        return;
    controller()->setParamNormalized(id, normalized);
    input_->add(id, 0, normalized);
}

void HostedModule::idle()
{
    if (IAudioProcessor* processor = plug_ ? plug_->processor() : nullptr)
        processor->process(data_);
    input_->clear();
    // The controller may report edits back while it takes the values.
    struct Value {
        ParamID id;
        ParamValue value;
    };
    std::vector<Value> values;
    for (int32 i = 0; i < output_->getParameterCount(); ++i) {
        IParamValueQueue* queue = output_->getParameterData(i);
        ParamValue last = 0.0;
        if (queue && queue->getPointCount() > 0) {
            int32 offset = 0;
            queue->getPoint(queue->getPointCount() - 1, offset, last);
            values.push_back({ queue->getParameterId(), last });
        }
    }
    output_->clear();
    for (const Value& v : values)
        controller()->setParamNormalized(v.id, v.value);
}

} // namespace qb::fxeditors
