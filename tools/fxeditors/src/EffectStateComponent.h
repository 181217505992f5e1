#pragma once
// The effect's state as a preset stores it: the hardware-linked chunk of the effect modules
// (tag "0000", then one normalized big-endian float per parameter of the build, in its
// order), read from and written to the device's current values of one unit. Not counted:
// the plug-in's root owns it. [main-thread]

#include "StandInBuild.h"
#include "memapi/IQBMemAPI.h"
#include "sdk/vst/IComponent.h"

namespace qb::fxeditors {

class EffectStateComponent : public Kolvarden::Vst::IComponent {
public:
    using tresult = Kolvarden::tresult;

    explicit EffectStateComponent(const StandInBuild& build)
        : build_(build)
    {
    }
    virtual ~EffectStateComponent() = default;
    // Not owned; the root keeps its reference.
    void setMemoryApi(IQBMemAPI* api) { api_ = api; }
    void setUnit(int unit) { unit_ = unit; }

    tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;
    Kolvarden::uint32 addRef() override { return 1; }
    Kolvarden::uint32 release() override { return 1; }
    tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
    tresult terminate() override { return Kolvarden::kResultOk; }
    tresult getControllerClassId(Kolvarden::TUID) override { return Kolvarden::kNotImplemented; }
    tresult setIoMode(Kolvarden::Vst::IoMode) override { return Kolvarden::kNotImplemented; }
    Kolvarden::int32 getBusCount(Kolvarden::Vst::MediaType, Kolvarden::Vst::BusDirection) override
    {
        return 0;
    }
    tresult getBusInfo(Kolvarden::Vst::MediaType, Kolvarden::Vst::BusDirection, Kolvarden::int32,
        Kolvarden::Vst::BusInfo&) override
    {
        return Kolvarden::kNotImplemented;
    }
    tresult getRoutingInfo(Kolvarden::Vst::RoutingInfo&, Kolvarden::Vst::RoutingInfo&) override
    {
        return Kolvarden::kNotImplemented;
    }
    tresult activateBus(
        Kolvarden::Vst::MediaType, Kolvarden::Vst::BusDirection, Kolvarden::int32, Kolvarden::TBool) override
    {
        return Kolvarden::kNotImplemented;
    }
    tresult setActive(Kolvarden::TBool) override { return Kolvarden::kNotImplemented; }
    // kResultFalse without a memory API or for a chunk refused (short, or a value outside
    // 0..1): nothing written. Else every value goes to the device.
    tresult setState(Kolvarden::IBStream* state) override;
    // kResultFalse without a memory API or when a value cannot be read; the stream's result
    // when a write fails.
    tresult getState(Kolvarden::IBStream* state) override;

private:
    const StandInBuild& build_;
    IQBMemAPI* api_ = nullptr;
    int unit_ = 0;
};

} // namespace qb::fxeditors
