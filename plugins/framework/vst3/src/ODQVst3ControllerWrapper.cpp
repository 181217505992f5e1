/*
 * Keeps host, editors and device memory in step for a hardware-linked edit controller. Values from
 * the host or an editor enter through setParamNormalized or applyEdit and go on to the device.
 * Changes from the device enter through onMemoryChanged and go to the editors, the storage and the
 * host; those arriving on another thread wait in changes_ until onTimer applies them. linked_ is
 * the storage in use, and memObserver_ moves along when it is replaced. The component's pointer
 * arrives by message into componentLink_, which connectService needs.
 */
#include "framework/vst3/ODQVst3ControllerWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "extension/IOrvaneService.h"
#include "extension/IOrvaneServiceGetter.h"
#include "framework/OEffect.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/vst3/ControllerView.h"
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/MyVstComponent.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/WQZDQMeterParameter.h"
#include "framework/vst3/WQZParameter.h"
#include "framework/vst3/ZRPXServiceLookup.h"

using Kolvarden::Vst::MyVst::roundedDeviceValue;
using qb::framework::vst3::DeviceMemoryChange;
using qb::framework::vst3::editorOperations;
using qb::framework::vst3::kDeviceMemoryChangeKind;
using qb::framework::vst3::LiveKind;

namespace Kolvarden::Vst {

namespace {

// The device addresses with rules of their own.
constexpr uint16 kMorphAddress = 39; // its gestures carry those of the effect's sections
constexpr uint16 kFirstBypassAddress = 28;
constexpr uint16 kSecondBypassAddress = 40;
constexpr uint16 kBypassAddress = 164; // plug-in only: the AND of 28 and 40
// Inclusive ranges: 30 to 38 and 41 to 48, 17 addresses in all.
constexpr uint16 kSectionAddresses[][2] = { { 30, 38 }, { 41, 48 } };

constexpr int32 kNoIndex = OJ7QParameterStorage::kNoIndex;

} // namespace

ODQVst3ControllerWrapper::ODQVst3ControllerWrapper()
{
    // The cast matters: with several base classes the interface's address can differ from the
    // object's, and connect sends the pointer with this same cast.
    liveController_.reset(LiveKind::OrvanePluginController, static_cast<IOrvanePluginController*>(this));
}

ODQVst3ControllerWrapper::~ODQVst3ControllerWrapper()
{
    // A host that skipped terminate.
    if (ODQMemObserver* observer = std::exchange(memObserver_, nullptr)) {
        // terminate leaves memObserver_ null, so the observer is taken off and released once,
        // whichever of the two runs first.
        observer->setHandler(nullptr);
        if (linked_ != nullptr)
            linked_->removeMemObserver(observer);
        observer->Release();
    }
    componentLink_.drop();
}

tresult ODQVst3ControllerWrapper::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IExternalEffectUsingZRPX>(this, iid, obj) || queryAs<IOrvanePluginController>(this, iid, obj))
        return kResultOk;
    return OVst3ControllerWrapper::queryInterface(iid, obj);
}

// ---- life cycle -----------------------------------------------------------------------

tresult ODQVst3ControllerWrapper::initialize(FUnknown* context)
{
    const tresult base = OVst3ControllerWrapper::initialize(context);
    if (base != kResultOk)
        return base;
    // The thread that calls initialize counts as the main thread from here on. onMemoryChanged
    // compares with it to choose between handling a change at once and queueing it.
    mainThread_.store(std::this_thread::get_id());
    // The observer is not attached to a storage here: setStorage and rebindParameters do that, and
    // they skip it while it is null.
    if (memObserver_ == nullptr) {
        memObserver_ = new ODQMemObserver;
        memObserver_->setHandler(this);
    }
    return kResultOk;
}

tresult ODQVst3ControllerWrapper::terminate()
{
    if (ODQMemObserver* observer = std::exchange(memObserver_, nullptr)) {
        // A callback running on a server thread ends before the removal returns.
        observer->setHandler(nullptr);
        if (linked_ != nullptr)
            linked_->removeMemObserver(observer);
        observer->Release();
    }
    // Emptied only after the removal, when no callback can add another change.
    changes_.takeAll(taken_);
    taken_.clear();
    componentLink_.drop();
    return OVst3ControllerWrapper::terminate();
}

// ---- messages -------------------------------------------------------------------------

tresult ODQVst3ControllerWrapper::connect(IConnectionPoint* other)
{
    const tresult base = OVst3ControllerWrapper::connect(other);
    if (base != kResultOk)
        return base;
    // The address travels as raw bytes under the interface's name; the effect wrapper's notify
    // takes it under that same name.
    const PointerBytes carried(static_cast<IOrvanePluginController*>(this));
    return sendBinaryMessage(
        "IOrvanePluginController", kPointerAttribute, carried.bytes, sizeof carried.bytes);
}

tresult ODQVst3ControllerWrapper::disconnect(IConnectionPoint* other)
{
    componentLink_.drop();
    return OVst3ControllerWrapper::disconnect(other);
}

tresult ODQVst3ControllerWrapper::notify(IMessage* message)
{
    const tresult base = OVst3ControllerWrapper::notify(message);
    // kResultFalse from the base class means the message is still open, and only then is it tried
    // as the component's pointer. Any other result is final.
    if (base != kResultFalse)
        return base;
    return componentLink_.take(message, "IOrvanePlugin", LiveKind::OrvanePlugin) ? kResultOk : base;
}

// ---- storage and parameters -----------------------------------------------------------

void ODQVst3ControllerWrapper::setStorage(OParameterStorageBase* storage)
{
    // The observer must leave before linked_ is replaced, because the removal needs the old
    // storage. It joins the new one after the base class has taken it over.
    if (memObserver_ != nullptr && linked_ != nullptr)
        linked_->removeMemObserver(memObserver_);
    // Changes of the previous storage's device are no news for the next one.
    changes_.takeAll(taken_);
    taken_.clear();
    // Null for a null storage or one of another type. The device paths below test for that and do
    // nothing.
    linked_ = dynamic_cast<OJ7QParameterStorage*>(storage);
    OVst3ControllerWrapper::setStorage(storage);
    if (memObserver_ != nullptr && linked_ != nullptr)
        linked_->addMemObserver(memObserver_);
}

void ODQVst3ControllerWrapper::rebindParameters(OParameterStorageBase* storage)
{
    // With null or the storage already in use the observer stays where it is, and the base class
    // does all the work.
    if (storage == nullptr || storage == getStorage()) {
        OVst3ControllerWrapper::rebindParameters(storage);
        return;
    }
    if (memObserver_ != nullptr && linked_ != nullptr)
        linked_->removeMemObserver(memObserver_);
    linked_ = dynamic_cast<OJ7QParameterStorage*>(storage);
    OVst3ControllerWrapper::rebindParameters(storage);
    if (memObserver_ != nullptr && linked_ != nullptr)
        linked_->addMemObserver(memObserver_);
}

void ODQVst3ControllerWrapper::buildParameters(OParameterStorageBase* storage)
{
    // Emptied first, so a rebuild leaves no duplicates and a storage of another type ends with an
    // empty list.
    parameters_.removeAll();
    auto* linked = dynamic_cast<OJ7QParameterStorage*>(storage);
    if (linked == nullptr)
        return;
    for (const AddressMapEntry& entry : linked->getAddressMap())
        if (uint16(entry.address) != OJ7QParameterStorage::kNoAddress)
            parameters_.insert(new WQZDQParameter(entry.index, storage));
    for (int32 i = 0; i < int32(linked->getMeterList().size()); ++i)
        parameters_.insert(new WQZDQMeterParameter(i, linked));
}

ParamValue ODQVst3ControllerWrapper::getParamNormalized(ParamID id)
{
    OParameterStorageBase* storage = getStorage();
    // Ids from kMeterParamIdBase up have no value in the storage, so they must not be turned into
    // an index.
    if (storage == nullptr || id >= kMeterParamIdBase)
        return 0.0;
    return storage->getNormalized(int32(id));
}

tresult ODQVst3ControllerWrapper::setParamNormalized(ParamID id, ParamValue value)
{
    return changeParameter(id, value, true);
}

// The common path for changes from host, editor and device. writeOwnAddress is false when the
// value came from the device, which then must not get it back. It governs only the parameter's own
// address: linked addresses are still followed and written.
tresult ODQVst3ControllerWrapper::changeParameter(ParamID id, ParamValue value, bool writeOwnAddress)
{
    if (!std::isfinite(value))
        return kResultFalse; // never stored, never sent to the device
    value = std::clamp(value, 0.0, 1.0);
    if (id >= kMeterParamIdBase && id < kMidiParamIdBase) {
        // Every meter value counts, 0.0 included: getParamNormalized answers 0.0 for meters,
        // so the generic "unchanged" short cut would drop exactly the value of silence.
        EditController::setParamNormalized(id, value);
        // Subtracting the base gives the meter's index: kMeterParamIdBase + 3 stores meter 3.
        storeMeterValue(int32(id - kMeterParamIdBase), float(value));
        return kResultOk;
    }
    OParameterStorageBase* storage = getStorage();
    // Read before the base class takes the new value, since the check for linked addresses below
    // needs the previous one.
    const float old = storage != nullptr ? storage->getNormalized(int32(id)) : 0.0f;
    OEffect* effect = getEffect();
    // The effect carries the mark of a device report only during the base call. It is cleared
    // right after, so that later changes are not taken for reports.
    if (effect != nullptr)
        effect->setDeviceReport(!writeOwnAddress);
    OVst3ControllerWrapper::setParamNormalized(id, value);
    if (effect != nullptr)
        effect->setDeviceReport(false);
    if (id < kMeterParamIdBase && linked_ != nullptr) {
        const uint16 address = linked_->indexToAddress(int32(id));
        // Written even when the value is unchanged; only the linked addresses below depend on a
        // difference.
        if (writeOwnAddress)
            linked_->writeToDevice(address, roundedDeviceValue(linked_->toPlain(int32(id), float(value))));
        // Compared as float, the storage's own precision: a double that rounds to the stored float
        // counts as unchanged.
        if (old != float(value))
            applyLinkedAddresses(address);
    }
    return kResultOk;
}

// Keeps 164 equal to the AND of 28 and 40, whichever of the three changed. With all at 1, setting
// 28 to 0 makes the AND 0, and 164 follows to 0. Setting 164 back to 1 then differs from that AND,
// so 28 goes to 1, while 40 is at 1 already and is left alone.
void ODQVst3ControllerWrapper::applyLinkedAddresses(uint16 address)
{
    if (address != kBypassAddress && address != kFirstBypassAddress && address != kSecondBypassAddress)
        return;
    const int32 i164 = linked_->addressToIndex(kBypassAddress);
    const int32 i28 = linked_->addressToIndex(kFirstBypassAddress);
    const int32 i40 = linked_->addressToIndex(kSecondBypassAddress);
    // The rule needs all three; an effect without them has no such link.
    if (i164 == kNoIndex || i28 == kNoIndex || i40 == kNoIndex)
        return;
    const int32 p164 = roundedDeviceValue(linked_->getPlain(i164));
    const int32 p28 = roundedDeviceValue(linked_->getPlain(i28));
    const int32 p40 = roundedDeviceValue(linked_->getPlain(i40));
    // Bitwise, on the rounded plain values. When 164 agrees already there is nothing to follow,
    // which also keeps the host free of needless edits.
    const int32 both = p28 & p40;
    if (p164 == both)
        return;
    // Goes through applyEditWithoutDevice and not changeParameter, so a following parameter does
    // not start another round of linking. That path writes nothing to the device, hence the
    // explicit write at the end.
    auto follow = [this](int32 index, uint16 followAddress, int32 plain) {
        beginAutomaticEdit(ParamID(index));
        applyEditWithoutDevice(ParamID(index), linked_->toNormalized(index, float(plain)));
        linked_->writeToDevice(followAddress, plain);
    };
    if (address == kBypassAddress) {
        if (p164 != p28)
            follow(i28, kFirstBypassAddress, p164);
        if (p164 != p40)
            follow(i40, kSecondBypassAddress, p164);
    } else {
        // 164 exists only in the plug-in: the storage drops its device write.
        follow(i164, kBypassAddress, both);
    }
}

void ODQVst3ControllerWrapper::applyEdit(ParamID id, ParamValue value)
{
    // Storage and device have the value, and linked parameters have followed, before the host
    // hears of the edit.
    setParamNormalized(id, value);
    hostPerformEdit(id, value);
}

void ODQVst3ControllerWrapper::applyEditWithoutDevice(ParamID id, ParamValue value)
{
    // Naming the base class skips this class's override, and with it the device write and the
    // linked addresses.
    OVst3ControllerWrapper::setParamNormalized(id, value);
    hostPerformEdit(id, value);
}

// The stream is not read. The values the storage holds at this moment are written to the device,
// so the component must have restored its state first for them to be the restored ones.
tresult ODQVst3ControllerWrapper::setComponentState(IBStream*)
{
    if (linked_ == nullptr)
        return kResultOk;
    // Address 39 is written ahead of the others and left out of the loop, so it goes out once.
    const int32 morph = linked_->addressToIndex(kMorphAddress);
    if (morph != kNoIndex)
        linked_->writeToDevice(kMorphAddress, roundedDeviceValue(linked_->getPlain(morph)));
    for (const AddressMapEntry& entry : linked_->getAddressMap()) {
        const uint16 address = uint16(entry.address);
        if (address < OJ7QParameterStorage::kDeviceAddressCount && address != kMorphAddress)
            linked_->writeToDevice(address, roundedDeviceValue(linked_->getPlain(entry.index)));
    }
    return kResultOk;
}

// ---- gestures -------------------------------------------------------------------------

std::vector<ParamID> ODQVst3ControllerWrapper::linkedIds(ParamID id) const
{
    // Stays empty for meter ids and for addresses without partners. Address 28 gives the id of 164
    // alone, while 164 gives those of 28 and 40. Partners the effect does not map are skipped.
    std::vector<ParamID> out;
    if (linked_ == nullptr || id >= kMeterParamIdBase)
        return out;
    auto add = [&](uint16 address) {
        const int32 index = linked_->addressToIndex(address);
        if (index != kNoIndex)
            out.push_back(ParamID(index));
    };
    switch (linked_->indexToAddress(int32(id))) {
    case kMorphAddress:
        for (const auto& range : kSectionAddresses)
            for (uint16 a = range[0]; a <= range[1]; ++a)
                add(a);
        break;
    case kFirstBypassAddress:
    case kSecondBypassAddress:
        add(kBypassAddress);
        break;
    case kBypassAddress:
        add(kFirstBypassAddress);
        add(kSecondBypassAddress);
        break;
    default:
        break;
    }
    return out;
}

void ODQVst3ControllerWrapper::beginEditorEdit(ParamID id)
{
    OVst3ControllerWrapper::beginEditorEdit(id);
    // Partners go straight to the base version, so they are not expanded in turn: 28 opens 164,
    // but that does not lead on to 40.
    for (ParamID linked : linkedIds(id))
        OVst3ControllerWrapper::beginEditorEdit(linked);
}

void ODQVst3ControllerWrapper::beginAutomaticEdit(ParamID id)
{
    OVst3ControllerWrapper::beginAutomaticEdit(id);
    // Expanded one step only, as in beginEditorEdit.
    for (ParamID linked : linkedIds(id))
        OVst3ControllerWrapper::beginAutomaticEdit(linked);
}

// ---- view and service -----------------------------------------------------------------

IPlugView* ODQVst3ControllerWrapper::createView(FIDString name)
{
    if (name == nullptr || std::strcmp(name, "editor") != 0)
        return nullptr;
    ControllerView* view = makeView(true);
    if (view == nullptr)
        return nullptr;
    // Started only once the view exists, so a failed makeView leaves the meters as they were.
    if (linked_ != nullptr)
        linked_->startMeters();
    return view->plugView();
}

// Hands the component's pointer to the service. It gives kResultFalse when no service is found or
// when notify has not yet received that pointer.
tresult ODQVst3ControllerWrapper::connectService()
{
    ZRPXServiceLookup lookup;
    lookup.find(getHostContext(), kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText);
    IOrvaneService* service = lookup.service();
    const tresult result = service != nullptr && componentLink_.get() != nullptr
        ? service->connectPlugin(componentLink_.get())
        : kResultFalse;
    // Comes last because service is borrowed from the lookup and must stay valid through
    // connectPlugin.
    lookup.release();
    return result;
}

tresult ODQVst3ControllerWrapper::getVersion(float* version)
{
    if (version == nullptr)
        return kInvalidArgument;
    *version = 1.0f;
    return kResultOk;
}

// ---- device changes -------------------------------------------------------------------

bool ODQVst3ControllerWrapper::onMainThread() const
{
    return std::this_thread::get_id() == mainThread_.load();
}

int32_t ODQVst3ControllerWrapper::onMemoryChanged(
    uint16_t address, uint16_t unit, int32_t value, const char16_t* text)
{
    if (!onMainThread()) {
        // Nothing of the controller is touched here: the server's thread only leaves the
        // change for the main thread and goes on.
        changes_.push(address, unit, value, text);
        return 0;
    }
    // On the main thread inside the plug-in's own device write: handled at once, and a
    // pending older value of the same parameter is superseded.
    changes_.drop(address, unit);
    // The record borrows text for the length of this call. The queue copies it instead, because
    // there it has to outlive the callback.
    applyDeviceChange({ address, unit, value, text });
    return 0;
}

void ODQVst3ControllerWrapper::onTimer()
{
    OVst3ControllerWrapper::onTimer();
    handlePendingDeviceChanges();
}

void ODQVst3ControllerWrapper::handlePendingDeviceChanges()
{
    if (changes_.empty())
        return;
    // Taken in one swap, so the queue's lock is free while editors and host are called, and
    // changes pushed meanwhile wait for a later round. push keeps one entry per address and unit,
    // so only the newest value is applied.
    changes_.takeAll(taken_);
    for (const auto& entry : taken_)
        applyDeviceChange(entry.record());
    taken_.clear();
}

void ODQVst3ControllerWrapper::applyDeviceChange(const DeviceMemoryChange& change)
{
    OJ7QParameterStorage* storage = linked_;
    if (storage == nullptr || !storage->isLinked())
        return;
    DeviceMemoryChange record = change;
    // The editors come before the checks below, so linked views hear of each change, even one that
    // leaves the parameter untouched.
    for (int32 i = 0; i < editorViewCount(); ++i) {
        ControllerView* view = editorViewAt(i);
        if (view != nullptr && view->isDeviceLinked())
            if (OGuiEditor* editor = view->getEditor())
                editorOperations().notify(editor, kDeviceMemoryChangeKind, &record);
    }
    const int32 index = storage->addressToIndex(change.address);
    // An unmapped address only concerns the editors; a change of another unit than the one
    // the storage is on now arrived before the effect moved.
    if (index == kNoIndex || change.unit != storage->getUnit())
        return;
    // With 5 in the storage and 5 reported there is nothing to do, and the host gets no edit for a
    // value that is already there.
    if (MyVst::saturatedTruncation(storage->getPlain(index)) == change.value)
        return;
    const float normalized = storage->toNormalized(index, float(uint32_t(change.value)));
    // VST3 expects a gesture to be open before performEdit, so this precedes the hostPerformEdit
    // below.
    beginAutomaticEdit(ParamID(index));
    // The device holds the value already: nothing is written back.
    changeParameter(ParamID(index), normalized, false);
    hostPerformEdit(ParamID(index), normalized);
}

} // namespace Kolvarden::Vst
