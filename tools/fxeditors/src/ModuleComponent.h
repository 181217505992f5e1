#pragma once
// What the plug-in's root answers for component(): the component of the effect instance of
// the editor made last, so that a preset file holds exactly the module's own state. Asked for
// IEditController it answers that instance's controller, whose state a preset also holds, and
// for IStateCheck the instance's component's check of the chunks it reads. Without an
// instance every call fails (kResultFalse; no interface). Not counted: the root
// owns it. [main-thread]

#include <functional>

#include "sdk/vst/IComponent.h"

namespace qb::fxeditors {

class HostedModule;

class ModuleComponent : public Kolvarden::Vst::IComponent {
public:
    using Current = std::function<HostedModule*()>;
    explicit ModuleComponent(Current current)
        : current_(std::move(current))
    {
    }
    virtual ~ModuleComponent() = default;

    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;
    Kolvarden::uint32 addRef() override { return 1; }
    Kolvarden::uint32 release() override { return 1; }
    // The instance is the editor's: the window neither starts nor stops it.
    Kolvarden::tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
    Kolvarden::tresult terminate() override { return Kolvarden::kResultOk; }
    Kolvarden::tresult getControllerClassId(Kolvarden::TUID classId) override;
    Kolvarden::tresult setIoMode(Kolvarden::Vst::IoMode mode) override;
    Kolvarden::int32 getBusCount(Kolvarden::Vst::MediaType type, Kolvarden::Vst::BusDirection dir) override;
    Kolvarden::tresult getBusInfo(Kolvarden::Vst::MediaType type, Kolvarden::Vst::BusDirection dir,
        Kolvarden::int32 index, Kolvarden::Vst::BusInfo& bus) override;
    Kolvarden::tresult getRoutingInfo(
        Kolvarden::Vst::RoutingInfo& in, Kolvarden::Vst::RoutingInfo& out) override;
    Kolvarden::tresult activateBus(Kolvarden::Vst::MediaType type, Kolvarden::Vst::BusDirection dir,
        Kolvarden::int32 index, Kolvarden::TBool state) override;
    Kolvarden::tresult setActive(Kolvarden::TBool state) override;
    Kolvarden::tresult setState(Kolvarden::IBStream* state) override;
    Kolvarden::tresult getState(Kolvarden::IBStream* state) override;

private:
    Kolvarden::Vst::IComponent* target() const;
    Current current_;
};

} // namespace qb::fxeditors
