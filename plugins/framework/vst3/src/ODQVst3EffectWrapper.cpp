/*
 * Runs the component side of a hardware-linked effect. initialize hooks observers to the storage
 * and attaches a device obtained from the service; terminate undoes this in an order that lets
 * callbacks end first. Meter values go from the device's callback through meters_ to process,
 * which reports them to the host as parameter points. State calls are passed to a short-lived
 * MyVst::Component. linked_ is null outside initialize and terminate, and the entry points that
 * need the storage test for it.
 */
#include "framework/vst3/ODQVst3EffectWrapper.h"

#include <utility>

#include "extension/IOrvaneService.h"
#include "extension/IOrvaneServiceGetter.h"
#include "framework/OEffect.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/OPluginCore.h"
#include "framework/vst3/DeviceChangeQueue.h"
#include "framework/vst3/LivePointers.h"
#include "framework/vst3/MyVstComponent.h"
#include "framework/vst3/PluginDescription.h"
#include "framework/vst3/ZRPXServiceLookup.h"
#include "sdk/vst/IParameterChanges.h"

using qb::framework::vst3::DeviceMemoryChange;
using qb::framework::vst3::kDeviceMemoryChangeKind;
using qb::framework::vst3::LiveKind;

namespace Kolvarden::Vst {

namespace {

// The address whose change record tells the editor that the device or unit changed.
constexpr uint16 kDeviceChangedAddress = 65;
// Meter points are dated this much before the block (plus the block itself): the device's
// values are about that old when they arrive.
constexpr double kMeterDelaySeconds = 1.0 / 20.0;

} // namespace

ODQVst3EffectWrapper::ODQVst3EffectWrapper()
{
    // Registered under the interface's address, which is the one connect sends.
    livePlugin_.reset(LiveKind::OrvanePlugin, static_cast<IOrvanePlugin*>(this));
}

ODQVst3EffectWrapper::~ODQVst3EffectWrapper()
{
    // For a host that skipped terminate: one leftover of the three is enough to run it. Inside a
    // destructor the call resolves to this class's version.
    if (getEffect() != nullptr || service_ != nullptr || controllerLink_.get() != nullptr)
        terminate();
}

tresult ODQVst3EffectWrapper::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IOrvanePlugin>(this, iid, obj))
        return kResultOk;
    return OVst3EffectWrapper::queryInterface(iid, obj);
}

// ---- life cycle -----------------------------------------------------------------------

tresult ODQVst3EffectWrapper::initialize(FUnknown* context)
{
    const tresult base = OVst3EffectWrapper::initialize(context);
    if (base != kResultOk)
        return base;
    linked_ = dynamic_cast<OJ7QParameterStorage*>(getStorage());
    // The device functions need this storage type, so with another one the base class's
    // initialization is undone and the host gets a failure.
    if (linked_ == nullptr) {
        terminate();
        return kResultFalse;
    }
    OPluginCore* core = nullptr;
    getEffect()->getProperty(1, &core);
    linked_->setCore(core);
    linked_->setHardwareLinked(isHardwareEffect());
    memObserver_ = new ODQMemObserver;
    memObserver_->setHandler(this);
    linked_->addMemObserver(memObserver_);
    if (getPluginMeterCount() > 0) {
        // Sized before the observer can report anything.
        meters_.reset(int32(linked_->getMeterList().size()));
        meterObserver_ = new ODQMeterObserver;
        meterObserver_->setHandler(this);
        linked_->addMeterObserver(meterObserver_);
    }

    ZRPXServiceLookup lookup;
    lookup.find(context, kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText);
    if (IOrvaneService* service = lookup.service()) {
        // The lookup gives up its hold in release below, so service_ needs a reference of its own,
        // which terminate gives back.
        service->addRef();
        service_ = service;
        IQBMemAPI* device = nullptr;
        service_->createMemAPI(&device);
        ownDevice_ = device;
        // Attached before registerPlugin, so the service learns of the plug-in only when its
        // device is in place.
        linked_->attachHostDevice(device);
        service_->registerPlugin(this);
    }
    lookup.release();
    // Without the service there is no device of its own to work with, so the observers added above
    // are taken off again and initialization fails.
    if (service_ == nullptr) {
        terminate();
        return kResultFalse;
    }
    return kResultOk;
}

tresult ODQVst3EffectWrapper::terminate()
{
    // Each exchange empties the member before its object is let go, so a second call, from the
    // destructor for instance, finds nothing left to release.
    if (IOrvaneService* service = std::exchange(service_, nullptr)) {
        // The storage must let go of the device before releaseMemAPI takes it back.
        if (linked_ != nullptr)
            linked_->attachHostDevice(nullptr);
        service->releaseMemAPI(std::exchange(ownDevice_, nullptr));
        service->unregisterPlugin(this);
        service->release();
    }
    // The handler goes first: a callback already running on a server thread ends before the
    // removal returns (the server calls observers with its lock held), and none starts after.
    if (ODQMeterObserver* observer = std::exchange(meterObserver_, nullptr)) {
        observer->setHandler(nullptr);
        if (linked_ != nullptr)
            linked_->removeMeterObserver(observer);
        observer->Release();
    }
    if (ODQMemObserver* observer = std::exchange(memObserver_, nullptr)) {
        observer->setHandler(nullptr);
        if (linked_ != nullptr)
            linked_->removeMemObserver(observer);
        observer->Release();
    }
    // Waits until the meter observer is gone, because onMeters writes into these slots from its
    // callback.
    meters_.reset(0);
    controllerLink_.drop();
    // Cleared after the removals above, which still need the storage.
    linked_ = nullptr;
    return OVst3EffectWrapper::terminate();
}

// ---- messages -------------------------------------------------------------------------

tresult ODQVst3EffectWrapper::connect(IConnectionPoint* other)
{
    const tresult base = OVst3EffectWrapper::connect(other);
    if (base != kResultOk)
        return base;
    return sendPointerMessage("IOrvanePlugin", static_cast<IOrvanePlugin*>(this));
}

tresult ODQVst3EffectWrapper::disconnect(IConnectionPoint* other)
{
    controllerLink_.drop();
    return OVst3EffectWrapper::disconnect(other);
}

tresult ODQVst3EffectWrapper::notify(IMessage* message)
{
    const tresult base = OVst3EffectWrapper::notify(message);
    // Only a message the base class left open is tried as the controller's pointer.
    if (base != kResultFalse)
        return base;
    return controllerLink_.take(message, "IOrvanePluginController", LiveKind::OrvanePluginController)
        ? kResultOk
        : base;
}

// ---- state ----------------------------------------------------------------------------

template <class Call> tresult ODQVst3EffectWrapper::withCodec(Call call)
{
    if (linked_ == nullptr)
        return kResultFalse;
    // Built for each call, so it works with the storage's present device and unit. It counts
    // references, hence release and not delete.
    auto* codec = new MyVst::Component(linked_->getDevice(), getEffect(), linked_, linked_->getUnit());
    const tresult r = call(*codec);
    codec->release();
    return r;
}

tresult ODQVst3EffectWrapper::setState(IBStream* state)
{
    return withCodec([state](MyVst::Component& codec) { return codec.setState(state); });
}

tresult ODQVst3EffectWrapper::checkState(IBStream* state)
{
    return withCodec([state](MyVst::Component& codec) { return codec.checkState(state); });
}

tresult ODQVst3EffectWrapper::getState(IBStream* state)
{
    return withCodec([state](MyVst::Component& codec) { return codec.getState(state); });
}

OParameterStorageBase* ODQVst3EffectWrapper::storageForChannels(int32 channels)
{
    // Once linked, the channel count no longer matters: keeping the one storage keeps its
    // observers and device attached.
    if (linked_ != nullptr)
        return linked_;
    return OVst3EffectWrapper::storageForChannels(channels);
}

// ---- audio thread ---------------------------------------------------------------------

tresult ODQVst3EffectWrapper::process(ProcessData& data)
{
    // The device processes the audio; what the host gets here is silence.
    clearOutputs(data);
    IParameterChanges* changes = data.outputParameterChanges;
    if (changes == nullptr)
        return kResultOk;
    // Saturated: the host's sample rate is not trusted to be sane.
    const int32 offset = MyVst::saturatedTruncation(
        -(getProcessSetup().sampleRate * kMeterDelaySeconds + double(data.numSamples)));
    // At 48000 Hz with 512 samples the offset is -(2400 + 512) = -2912, the same for each meter's
    // point.
    for (int32 i = 0; i < meters_.count(); ++i) {
        double value = 0.0;
        // A meter that has not been reported yet is left out and not sent as 0.0.
        if (!meters_.load(i, value))
            continue;
        int32 index = 0;
        IParamValueQueue* queue = changes->addParameterData(kMeterParamIdBase + ParamID(i), index);
        if (queue == nullptr)
            continue;
        int32 point = 0;
        queue->addPoint(offset, value, point);
    }
    return kResultOk;
}

// ---- device link ----------------------------------------------------------------------

int32 ODQVst3EffectWrapper::getEffectTypeId()
{
    return linked_ != nullptr ? linked_->getEffectTypeId() : -1;
}

tresult ODQVst3EffectWrapper::setDeviceFlag(bool flag)
{
    if (linked_ == nullptr)
        return kResultFalse;
    linked_->setDeviceFlag(flag);
    return kResultOk;
}

tresult ODQVst3EffectWrapper::attachDevice(IQBMemAPI* device, uint16 unit, bool flag)
{
    if (linked_ == nullptr)
        return kResultFalse;
    linked_->attachDevice(device, unit, flag);
    OPluginCore* core = nullptr;
    getEffect()->getProperty(1, &core);
    const int32 count = linked_->getParameterCount();
    // The core gets the plain value of each parameter again, since another device or unit can hold
    // different ones.
    if (core != nullptr)
        for (int32 i = 0; i < count; ++i)
            core->onParameter(i, linked_->getPlain(i));
    // Announces each index, whether or not its value differs from before.
    for (int32 i = 0; i < count; ++i)
        OVst3EffectWrapper::notify(12, &i);
    // Sent last, after the parameters have been announced.
    DeviceMemoryChange record { kDeviceChangedAddress, unit, 0, nullptr };
    OVst3EffectWrapper::notify(kDeviceMemoryChangeKind, &record);
    return kResultOk;
}

OEffect* ODQVst3EffectWrapper::getControllerEffect()
{
    // Null until the controller's pointer has come in through notify, and again after disconnect.
    return controllerLink_.get() != nullptr ? controllerLink_.get()->getEffect() : nullptr;
}

// Nothing to do on this side: the controller wrapper has an observer of its own and applies the
// changes.
int32_t ODQVst3EffectWrapper::onMemoryChanged(uint16_t, uint16_t, int32_t, const char16_t*)
{
    return 0;
}

int32_t ODQVst3EffectWrapper::onMeters(const uint32_t* values, int32_t count)
{
    OJ7QParameterStorage* storage = linked_;
    if (storage == nullptr || values == nullptr)
        return 0;
    // Walks the plug-in's meters, not the device's, so several can read the same device value and
    // unused ones are ignored.
    for (int32 i = 0; i < meters_.count(); ++i) {
        const uint16 d = storage->meterToDeviceMeter(i);
        // If meter 2 maps to device meter 7 and the message holds 6 values, slot 2 keeps its last
        // value.
        if (int32(d) < count)
            meters_.store(i, storage->meterToNormalized(i, float(values[d])));
    }
    return 0;
}

} // namespace Kolvarden::Vst
