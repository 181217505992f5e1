/*
 * Takes the two halves of a plug-in, component and controller, through a host's life cycle. create
 * makes both and looks up their further interfaces; initialize, connect, syncComponentState,
 * setActive and setProcessing follow, and shutdown goes back in reverse. Flags record which steps
 * were attempted, so that shutdown, which the destructor also calls, undoes just those.
 */
#include "testhost/PlugInstance.h"

#include <cstring>

#include "testhost/ConnectionProxy.h"
#include "testhost/MemoryStream.h"

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

template <class I> IPtr<I> query(FUnknown* object)
{
    I* out = nullptr;
    if (!object || object->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != kResultOk)
        return {};
    // adopt takes over the reference that queryInterface added, so no extra release is due.
    return IPtr<I>::adopt(out);
}

// Uses the factory without a null test; create makes that test first.
template <class I> IPtr<I> createAs(IPluginFactory* factory, const TUID cid)
{
    I* out = nullptr;
    if (factory->createInstance(reinterpret_cast<const char*>(cid), reinterpret_cast<const char*>(I::iid),
            reinterpret_cast<void**>(&out))
        != kResultOk)
        return {};
    return IPtr<I>::adopt(out);
}

} // namespace

bool findComponentClass(IPluginFactory* factory, TUID cid)
{
    if (!factory)
        return false;
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info {};
        if (factory->getClassInfo(i, &info) != kResultOk)
            continue;
        // The first class that is not a controller is taken. The comparison is bounded by the
        // field's size, so a category that fills it needs no terminator.
        if (std::strncmp(info.category, "Component Controller Class", sizeof info.category) == 0)
            continue;
        std::memcpy(cid, info.cid, sizeof(TUID));
        return true;
    }
    return false;
}

std::unique_ptr<PlugInstance> PlugInstance::create(
    IPluginFactory* factory, const TUID cid, std::string& error)
{
    if (!factory) {
        error = "no factory";
        return nullptr;
    }
    // Owned from the start, so each early return below destroys the partly built instance and
    // drops the references it already holds.
    std::unique_ptr<PlugInstance> plug(new PlugInstance);
    plug->component_ = createAs<IComponent>(factory, cid);
    if (!plug->component_) {
        error = "the class does not create an IComponent";
        return nullptr;
    }
    // May stay empty: setProcessing then answers kNoInterface. In the same way, connect reports an
    // error if either connection point is empty.
    plug->processor_ = query<IAudioProcessor>(plug->component_.get());
    TUID controllerCid {};
    if (plug->component_->getControllerClassId(controllerCid) != kResultOk) {
        error = "the component names no controller class";
        return nullptr;
    }
    plug->controller_ = createAs<IEditController>(factory, controllerCid);
    if (!plug->controller_) {
        error = "the controller class does not create an IEditController";
        return nullptr;
    }
    plug->unitInfo_ = query<IUnitInfo>(plug->controller_.get());
    plug->componentPoint_ = query<IConnectionPoint>(plug->component_.get());
    plug->controllerPoint_ = query<IConnectionPoint>(plug->controller_.get());
    return plug;
}

PlugInstance::~PlugInstance()
{
    shutdown();
}

bool PlugInstance::initialize(FUnknown* context, std::string& error)
{
    tresult c = component_->initialize(context);
    // Called even if the component failed, so the error can give both answers.
    tresult e = controller_->initialize(context);
    // Set whatever the answers were, so shutdown terminates both halves after a failure too.
    initialized_ = true;
    if (c != kResultOk || e != kResultOk) {
        error = "initialize answered " + std::to_string(c) + " (component), " + std::to_string(e)
            + " (controller)";
        return false;
    }
    return true;
}

bool PlugInstance::connect(std::string& error, bool throughProxies)
{
    if (!componentPoint_ || !controllerPoint_) {
        error = "a half has no connection point";
        return false;
    }
    if (throughProxies) {
        // Each half gets a proxy in place of its peer: the component is connected to toController,
        // which wraps the controller's point, and the other way round. The peer members keep the
        // proxies alive after this block.
        auto toController = make<ConnectionProxy>(controllerPoint_.get());
        auto toComponent = make<ConnectionProxy>(componentPoint_.get());
        toController->connect(componentPoint_.get());
        toComponent->connect(controllerPoint_.get());
        componentPeer_ = toController.get();
        controllerPeer_ = toComponent.get();
    } else {
        componentPeer_ = controllerPoint_;
        controllerPeer_ = componentPoint_;
    }
    tresult a = componentPoint_->connect(componentPeer_.get());
    tresult b = controllerPoint_->connect(controllerPeer_.get());
    // Set even if one side refused, so disconnect also undoes a connection made halfway.
    connected_ = true;
    if (a != kResultOk || b != kResultOk) {
        error = "connect answered " + std::to_string(a) + ", " + std::to_string(b);
        return false;
    }
    return true;
}

void PlugInstance::disconnect()
{
    if (!connected_)
        return;
    // Makes a second call return at once, as when shutdown follows an explicit disconnect.
    connected_ = false;
    // Each half must be given the same peer pointer that connect passed to it.
    componentPoint_->disconnect(componentPeer_.get());
    controllerPoint_->disconnect(controllerPeer_.get());
    componentPeer_.reset(); // a proxy goes with its last reference, and its half with it
    controllerPeer_.reset();
}

tresult PlugInstance::setComponentHandler(IComponentHandler* handler)
{
    return controller_->setComponentHandler(handler);
}

bool PlugInstance::syncComponentState(std::string& error)
{
    IPtr<MemoryStream> stream = make<MemoryStream>();
    tresult r = component_->getState(stream.get());
    if (r != kResultOk) {
        error = "getState answered " + std::to_string(r);
        return false;
    }
    // Writing left the position at the end of the data; without the rewind the controller would
    // find nothing to read.
    stream->rewind();
    r = controller_->setComponentState(stream.get());
    // kNotImplemented passes, as a controller need not take the component's state.
    if (r != kResultOk && r != kNotImplemented) {
        error = "setComponentState answered " + std::to_string(r);
        return false;
    }
    return true;
}

tresult PlugInstance::setActive(bool on)
{
    tresult r = component_->setActive(on);
    // Records the request and not the answer, so shutdown switches the component off even if
    // switching it on reported a failure.
    active_ = on;
    return r;
}

tresult PlugInstance::setProcessing(bool on)
{
    tresult r = processor_ ? processor_->setProcessing(on) : kNoInterface;
    processing_ = on;
    return r;
}

void PlugInstance::shutdown()
{
    // component_ is the last pointer dropped, so null means there is nothing left to undo and the
    // destructor can follow an explicit shutdown.
    if (!component_)
        return;
    // Processing must stop before the component is deactivated, and both before the halves are
    // disconnected and terminated.
    if (processing_)
        setProcessing(false);
    if (active_)
        setActive(false);
    disconnect();
    if (initialized_) {
        controller_->terminate();
        component_->terminate();
        initialized_ = false;
    }
    // The interface pointers are dropped only after terminate, since the calls above still go
    // through them.
    componentPeer_.reset();
    controllerPeer_.reset();
    componentPoint_.reset();
    controllerPoint_.reset();
    unitInfo_.reset();
    controller_.reset();
    processor_.reset();
    component_.reset();
}

} // namespace qb::testhost
