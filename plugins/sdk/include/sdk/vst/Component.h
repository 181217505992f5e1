#pragma once
// A plug-in's audio component: the four bus lists and the bus queries. [main-thread]

#include "sdk/vst/Bus.h"
#include "sdk/vst/ComponentBase.h"
#include "sdk/vst/IComponent.h"

namespace Kolvarden::Vst {

class Component : public ComponentBase, public IComponent {
public:
    Component();
    // Empties the lists and destroys them, event outputs first.
    ~Component() override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("Component", ComponentBase)

    tresult initialize(FUnknown* context) override { return ComponentBase::initialize(context); }
    // Releases the buses, then ComponentBase::terminate.
    tresult terminate() override;

    // kResultFalse while the controller class id is zero.
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;
    int32 getBusCount(MediaType type, BusDirection dir) override;
    // kResultFalse (record untouched) for no such bus.
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    // Stores the state in the bus's active flag; nothing else happens.
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    // Media type 0 audio, 1 event; direction 0 input, anything else output. Null otherwise.
    BusList* getBusList(MediaType type, BusDirection dir);
    // Appended to the event inputs, which hold the only reference; null when it cannot be added.
    EventBus* createEventInputBus(
        const TChar* name, int32 channels, BusType busType = kMain, int32 flags = BusInfo::kDefaultActive);
    void clearAudioBuses();
    void clearEventBuses();
    int32 releaseBuses();

    void setControllerClass(const FUID& cid) { controllerClass_ = cid; }
    const FUID& getControllerClass() const { return controllerClass_; }

protected:
    FUID controllerClass_;
    BusList* audioInputs_;
    BusList* audioOutputs_;
    BusList* eventInputs_;
    BusList* eventOutputs_;
};

} // namespace Kolvarden::Vst
