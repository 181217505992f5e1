#pragma once
// The hardware-linked component: the component adapter with the link to the device. The
// device's DSP processes the audio; this component keeps the effect's parameters in its
// device-linked storage, gets a device-memory object of its own from the host extension's
// service and attaches it to the storage (values go to the device and come back from it),
// receives the device's meters and hands the newest of them to the host as output parameter
// changes on every process call. The host extension re-attaches it to another device object
// and unit through IOrvanePlugin. It exchanges pointers with its controller
// (ODQVst3ControllerWrapper) through connection messages, so both live in one process.
//
// Threads: process on the host's audio thread; onMeters and onMemoryChanged on the memory
// server's threads (the meters reach process through MeterSlots, DESIGN.md); everything else
// on the host's (or the host extension's) main thread.

#include "extension/IOrvanePlugin.h"
#include "extension/IOrvanePluginController.h"
#include "framework/vst3/MeterSlots.h"
#include "framework/vst3/ODQObserver.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/PeerLink.h"

class OJ7QParameterStorage;

namespace Kolvarden {

class IOrvaneService;

namespace Vst {

class ODQVst3EffectWrapper : public OVst3EffectWrapper,
                             public IOrvanePlugin,
                             public ODQMemHandler,
                             public ODQMeterHandler {
public:
    // Names the controller class by the same ids the module registers (see
    // HardwareModuleClasses.cpp), as the generic component does.
    ODQVst3EffectWrapper();
    // terminate() when the host skipped it.
    ~ODQVst3EffectWrapper() override;

    // IOrvanePlugin first, then the component's interfaces.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    // The generic initialize, then the device link: the storage feeds the core, observers for
    // memory and (with meters) meter messages, and a device-memory object from the host
    // extension's service as the storage's host device. Without the service it tears itself
    // down again and answers 1 (kResultFalse); without a device-linked storage likewise. A
    // service that makes no device object leaves the storage without a device (answer 0).
    tresult initialize(FUnknown* context) override;
    // Gives the device object back to the service, removes the observers, then the generic
    // terminate. Safe to call again.
    tresult terminate() override;
    // The generic connect, then "IOrvanePlugin" with this component's IOrvanePlugin.
    tresult connect(IConnectionPoint* other) override;
    // Drops the controller link, then the generic disconnect.
    tresult disconnect(IConnectionPoint* other) override;
    // The generic messages, and "IOrvanePluginController" (a live controller of this module
    // in exactly 8 bytes; it is held with a reference until disconnect).
    tresult notify(IMessage* message) override;
    // The hardware chunk ("0000"): restoring also writes every device-mapped value to the
    // device. 1 without a device, effect or storage.
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    // The hardware codec's answer for the chunk setState reads (nothing reaches the device);
    // 1 without a device, effect or storage.
    tresult checkState(IBStream* state) override;
    // [audio-thread, no-alloc] Silence on every output (the device plays the audio), with the
    // silence flags set; one output point per reported meter (id 0x10000000 + i), dated 50 ms
    // plus one block before the block's start. Always 0.
    tresult process(ProcessData& data) override;

    // IOrvanePlugin [main-thread]
    int32 getEffectTypeId() override;
    int32 isHardwareEffect() override { return 1; }
    tresult setDeviceFlag(bool flag) override;
    // Moves the storage to device and unit (null: the own device object at unit 0), hands
    // every value to the core and refreshes the editor (kind 12 per parameter, then the
    // device change record of address 65).
    tresult attachDevice(IQBMemAPI* device, uint16 unit, bool flag) override;
    OEffect* getControllerEffect() override;

    // ODQMemHandler: nothing to do here (the controller follows the device). 0.
    int32_t onMemoryChanged(uint16_t address, uint16_t unit, int32_t value, const char16_t* text) override;
    // ODQMeterHandler [receive-thread, no-alloc]: the normalized value of every meter whose
    // place in the device's array is within values.
    int32_t onMeters(const uint32_t* values, int32_t count) override;

    // The storage as the device-linked storage it is; null before initialize or when the
    // module's storage is none.
    OJ7QParameterStorage* getLinkedStorage() const { return linked_; }
    // The held service (no reference added), null without.
    IOrvaneService* getService() const { return service_; }
    IOrvanePluginController* getControllerLink() const { return controllerLink_.get(); }

protected:
    // Channel layout 2 keeps the device-linked storage (it does not depend on the channel
    // count) with its device, observers and values; buses, channel counts, "NUMCHANNEL" and
    // the editor follow the new arrangement as in the generic component.
    OParameterStorageBase* storageForChannels(int32 channels) override;

private:
    // The codec of the hardware chunk over the storage's device and unit.
    template <class Call> tresult withCodec(Call call);
    OJ7QParameterStorage* linked_ = nullptr;
    IOrvaneService* service_ = nullptr;
    IQBMemAPI* ownDevice_ = nullptr; // createMemAPI's reference, given back at terminate
    ODQMemObserver* memObserver_ = nullptr;
    ODQMeterObserver* meterObserver_ = nullptr;
    qb::framework::vst3::MeterSlots meters_;
    PeerLink<IOrvanePluginController> controllerLink_;
    qb::framework::vst3::LiveRegistration livePlugin_;
};

} // namespace Vst
} // namespace Kolvarden
