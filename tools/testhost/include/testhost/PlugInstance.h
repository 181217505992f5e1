#pragma once
// One plug-in as a host holds it: its component (with its audio processor) and its edit
// controller, driven step by step in the order hosts use. Teardown undoes whatever steps
// were taken. [main-thread]

#include <memory>
#include <string>

#include "sdk/base/IPtr.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IConnectionPoint.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/IPluginFactory.h"
#include "sdk/vst/IUnitInfo.h"
#include "testhost/ComponentHandler.h"
#include "testhost/HostApplication.h"

namespace qb::testhost {

// The first class that is not an edit controller; false when there is none.
bool findComponentClass(Kolvarden::IPluginFactory* factory, Kolvarden::TUID cid);

class PlugInstance {
public:
    // Creates the component of class cid and the controller the component names. Null with a
    // reason on failure.
    static std::unique_ptr<PlugInstance> create(
        Kolvarden::IPluginFactory* factory, const Kolvarden::TUID cid, std::string& error);
    // setProcessing(0) and setActive(0) when on, disconnect, terminate, release.
    ~PlugInstance();
    PlugInstance(const PlugInstance&) = delete;
    PlugInstance& operator=(const PlugInstance&) = delete;

    // Both halves with context (null is allowed); the results of component, controller.
    bool initialize(Kolvarden::FUnknown* context, std::string& error);
    // Connects the two halves both ways, directly or through a forwarding proxy each way.
    bool connect(std::string& error, bool throughProxies = false);
    void disconnect();
    Kolvarden::tresult setComponentHandler(Kolvarden::Vst::IComponentHandler* handler);
    // The component's state handed to the controller, as hosts do after loading.
    bool syncComponentState(std::string& error);
    Kolvarden::tresult setActive(bool on);
    Kolvarden::tresult setProcessing(bool on);
    // The whole teardown; idempotent.
    void shutdown();

    Kolvarden::Vst::IComponent* component() const { return component_.get(); }
    Kolvarden::Vst::IAudioProcessor* processor() const { return processor_.get(); }
    Kolvarden::Vst::IEditController* controller() const { return controller_.get(); }
    // Null when the controller has no units.
    Kolvarden::Vst::IUnitInfo* unitInfo() const { return unitInfo_.get(); }

private:
    PlugInstance() = default;
    Kolvarden::IPtr<Kolvarden::Vst::IComponent> component_;
    Kolvarden::IPtr<Kolvarden::Vst::IAudioProcessor> processor_;
    Kolvarden::IPtr<Kolvarden::Vst::IEditController> controller_;
    Kolvarden::IPtr<Kolvarden::Vst::IUnitInfo> unitInfo_;
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> componentPoint_;
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> controllerPoint_;
    // What each half was connected to: the other half, or a proxy to it.
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> componentPeer_;
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> controllerPeer_;
    bool initialized_ = false;
    bool connected_ = false;
    bool active_ = false;
    bool processing_ = false;
};

} // namespace qb::testhost
