#pragma once
// The hardware-linked edit controller: the controller adapter for an effect whose storage is
// linked to the device. It publishes one host parameter per device-mapped storage parameter
// (in address-map order) and one read-only parameter per device meter, writes every value
// the host or the editor sets to the device (only when the device holds another), keeps the
// linked addresses consistent (164 is the AND of 28 and 40; gestures on 39 open those of 30
// to 38 and 41 to 48) and turns changes that come from the device into host edits, so the
// host's automation follows the device.
//
// Threads: host calls, the timer and everything the controller does with the host and the
// editors run on the host's main thread. A device change reported on a memory server thread
// only enters a queue that the next timer tick (20 ms) takes on the main thread; one reported
// on the main thread (inside the plug-in's own device writes) is handled at once.

#include <atomic>
#include <thread>
#include <vector>

#include "extension/IExternalEffectUsingZRPX.h"
#include "extension/IOrvanePlugin.h"
#include "extension/IOrvanePluginController.h"
#include "framework/vst3/DeviceChangeQueue.h"
#include "framework/vst3/LivePointers.h"
#include "framework/vst3/ODQObserver.h"
#include "framework/vst3/OVst3ControllerWrapper.h"
#include "framework/vst3/PeerLink.h"

class OJ7QParameterStorage;

namespace Kolvarden::Vst {

class ODQVst3ControllerWrapper : public OVst3ControllerWrapper,
                                 public IExternalEffectUsingZRPX,
                                 public IOrvanePluginController,
                                 public ODQMemHandler {
public:
    ODQVst3ControllerWrapper();
    ~ODQVst3ControllerWrapper() override;

    // IExternalEffectUsingZRPX and IOrvanePluginController first, then the controller's.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    // The generic initialize; the memory observer is made here and registered with each
    // storage the effect brings. The calling thread is the main thread from now on.
    tresult initialize(FUnknown* context) override;
    // Unregisters the memory observer, then the generic terminate.
    tresult terminate() override;
    // The generic connect, then "IOrvanePluginController" with this controller's interface.
    tresult connect(IConnectionPoint* other) override;
    // Drops the component link, then the generic disconnect.
    tresult disconnect(IConnectionPoint* other) override;
    // The generic messages, and "IOrvanePlugin" (a live component of this module in exactly
    // 8 bytes; held with a reference until disconnect).
    tresult notify(IMessage* message) override;
    // The stream is not read: the component has restored the shared storage. Writes every
    // device-mapped value to the device (where it differs), address 39 first. 0.
    tresult setComponentState(IBStream* state) override;
    // The storage's value; 0.0 for ids that are not storage indices (meters among them).
    ParamValue getParamNormalized(ParamID id) override;
    // The generic change, then the value to the device and the linked addresses. A meter
    // value always reaches the meter buffer, 0.0 included. 0.
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    // "editor" only: the device-linked view, the editor told the storage, and the device
    // starts sending meters.
    IPlugView* createView(FIDString name) override;

    // IExternalEffectUsingZRPX: asks the host extension's service to connect the component:
    // its answer, or 1 without the service or a component link.
    tresult connectService() override;
    tresult getVersion(float* version) override;
    // IOrvanePluginController
    OEffect* getEffect() override { return OVst3ControllerWrapper::getEffect(); }

    // ODQMemHandler [any-thread, lock held]
    int32_t onMemoryChanged(uint16_t address, uint16_t unit, int32_t value, const char16_t* text) override;

    // Moves the memory observer from the old storage to the new one around the base's.
    void setStorage(OParameterStorageBase* storage) override;
    // The base's, moving the observer when the storage is another one.
    void rebindParameters(OParameterStorageBase* storage) override;
    // One parameter per address-map entry with an address, in map order, then the meters.
    void buildParameters(OParameterStorageBase* storage) override;
    // The base's for id and for the ids linked to its device address.
    void beginEditorEdit(ParamID id) override;
    void beginAutomaticEdit(ParamID id) override;
    // This class's setParamNormalized, then the host's performEdit.
    virtual void applyEdit(ParamID id, ParamValue value);
    // The generic setParamNormalized (nothing written to the device), then performEdit.
    virtual void applyEditWithoutDevice(ParamID id, ParamValue value);

    OJ7QParameterStorage* getLinkedStorage() const { return linked_; }
    IOrvanePlugin* getComponentLink() const { return componentLink_.get(); }
    // Device changes waiting for the main thread.
    int32 pendingDeviceChanges() const { return changes_.size(); }

protected:
    // Ends timed-out gestures, then handles the device changes that arrived on other threads.
    void onTimer() override;

private:
    // What a device change does on the main thread: the editors hear of it, and a mapped
    // parameter that holds another value follows it as an automatic host edit.
    void applyDeviceChange(const qb::framework::vst3::DeviceMemoryChange& change);
    void handlePendingDeviceChanges();
    // setParamNormalized's work; the device write of id's own address only when asked.
    // Without it the value is the device's report, and the effect hears so.
    tresult changeParameter(ParamID id, ParamValue value, bool writeOwnAddress);
    void applyLinkedAddresses(uint16 address);
    std::vector<ParamID> linkedIds(ParamID id) const;
    bool onMainThread() const;

    OJ7QParameterStorage* linked_ = nullptr;
    ODQMemObserver* memObserver_ = nullptr;
    PeerLink<IOrvanePlugin> componentLink_;
    qb::framework::vst3::DeviceChangeQueue changes_;
    std::vector<qb::framework::vst3::DeviceChangeQueue::Entry> taken_;
    std::atomic<std::thread::id> mainThread_ {};
    qb::framework::vst3::LiveRegistration liveController_;
};

} // namespace Kolvarden::Vst
