#pragma once
// The hardware state-chunk codec: an IComponent-shaped object built for one state call of
// the hardware-linked component, over its device, effect, storage and unit. Its chunk has the
// tag "0000"; reading it also writes every restored value that has a device address (below
// 163) to the device. [main-thread]

#include <atomic>

#include "memapi/IQBMemAPI.h"
#include "sdk/vst/IComponent.h"

class OEffect;
class OJ7QParameterStorage;

namespace Kolvarden::Vst::MyVst {

class Component : public IComponent {
public:
    // Count 1. Nothing is owned; the objects must outlive the codec.
    Component(IQBMemAPI* device, OEffect* effect, OJ7QParameterStorage* storage, uint16 unit);

    // Answers no interface: the object is only ever called directly.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult getControllerClassId(TUID) override { return kResultOk; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32 getBusCount(MediaType, BusDirection) override { return 0; }
    tresult getBusInfo(MediaType, BusDirection, int32, BusInfo&) override { return kResultOk; }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultOk; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    // 1 without stream, device, effect or storage; the stream's error when the tag cannot be
    // read; 1 for a chunk that ends inside the values or holds a value outside 0..1 (nothing
    // applied, nothing written to the device). Else each value goes to the effect and, with a
    // device address, to the device (its plain value rounded), then the effect's data; 0.
    tresult setState(IBStream* state) override;
    // 1 without stream, device, effect or storage; the first failing write's result; else 0.
    tresult getState(IBStream* state) override;
    // 0 when setState would take state whole: the values read as it reads them and the rest
    // taken whole by the effect (OEffect::checkExtraState); else 1 (and without stream,
    // device, effect or storage). Only reads the stream: nothing is applied or written to
    // the device.
    tresult checkState(IBStream* state);

protected:
    virtual ~Component() = default;

private:
    IQBMemAPI* device_;
    OEffect* effect_;
    OJ7QParameterStorage* storage_;
    uint16 unit_;
    std::atomic<int32> count_ { 1 };
};

// The device value of a restored plain value: rounded half up, saturated to the int32 range.
int32 roundedDeviceValue(float plain);
// value truncated toward zero, saturated to the int32 range (NaN gives the minimum).
int32 saturatedTruncation(double value);

} // namespace Kolvarden::Vst::MyVst
