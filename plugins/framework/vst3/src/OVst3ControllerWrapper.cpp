/*
 * Keeps the host's parameter list, MIDI mapping and editor views in step with an effect object
 * whose address arrives by message. A connect message sets effect and storage and rebuilds the
 * parameters; channel messages only rebind them to another storage. Host changes go through
 * setParamNormalized to the effect, and what the effect altered in return is reported back as
 * automatic edits. A timer ends editor and automatic gestures that have gone idle. The effect and
 * its storage are borrowed, so views close before the effect pointer changes, and terminate stops
 * the timer before it lets go of anything else.
 */
#include "framework/vst3/OVst3ControllerWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "framework/OWqzFactory.h"
#include "framework/vst3/ConnectionMessage.h"
#include "framework/vst3/ControllerView.h"
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/LivePointers.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/OVst3Stream.h"
#include "framework/vst3/PluginDescription.h"
#include "framework/vst3/RepresentationWriter.h"
#include "framework/vst3/TickCount.h"
#include "framework/vst3/WQZMidiParameter.h"
#include "framework/vst3/WQZParameter.h"
#include "framework/vst3/WQZVuParameter.h"
#include "sdk/base/String.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "sdk/vst/PluginModule.h"

using qb::framework::vst3::editorOperations;
using qb::framework::vst3::isLive;
using qb::framework::vst3::LiveKind;
using qb::framework::vst3::tickCount;

namespace Kolvarden::Vst {

namespace {

// Bounds both the MIDI parameters built and the controller numbers mapped, so the two must agree:
// 0 to 129 get an id, 130 is refused.
constexpr int32 kMidiParameterCount = 130;

// The effect a message names when it is a live effect of this module.
OEffect* messageEffect(IMessage* message)
{
    void* pointer = nullptr;
    // The address arrives as raw message bytes, so the live check has to pass before the cast; a
    // stale address gives null instead of a pointer that would be followed.
    if (!readMessagePointer(message, pointer) || !isLive(LiveKind::Effect, pointer))
        return nullptr;
    return static_cast<OEffect*>(pointer);
}

OParameterStorageBase* storageOf(OEffect* effect)
{
    OParameterStorageBase* storage = nullptr;
    // Null in gives null out, and so does an effect that declines the property, so callers can
    // hand the result straight to setStorage or rebindParameters.
    if (effect == nullptr || !effect->getProperty(2, &storage))
        return nullptr;
    return storage;
}

// A tick of 0 means "no gesture pending", so a begin never stores it.
uint32 gestureTime()
{
    const uint32 now = tickCount();
    return now != 0 ? now : 1;
}

bool contains(const std::vector<ParamID>& list, ParamID id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

OVst3ControllerWrapper::OVst3ControllerWrapper()
    : factory_(OWqzFactory::instance())
    , meterBuffer_(new OVuBuffer(getPluginMeterCount(), 0.0f))
{
}

OVst3ControllerWrapper::~OVst3ControllerWrapper()
{
    // A host that skipped terminate: the timer must not tick into a dead object.
    if (CVSTGUITimer* timer = std::exchange(timer_, nullptr)) {
        timer->stop();
        timer->release();
    }
    delete meterBuffer_;
    factory_->release();
}

tresult OVst3ControllerWrapper::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // The interfaces added by this class are tried first; what they do not match falls through to
    // the base class.
    if (queryAs<IMidiMapping>(this, iid, obj) || queryAs<IXmlRepresentationController>(this, iid, obj)
        || queryAs<IUnitInfo>(this, iid, obj))
        return kResultOk;
    return EditControllerEx1::queryInterface(iid, obj);
}

// ---- life cycle -----------------------------------------------------------------------

tresult OVst3ControllerWrapper::initialize(FUnknown* context)
{
    const tresult base = EditControllerEx1::initialize(context);
    // A failed base leaves no timer running, so nothing ticks on a controller that never started.
    if (base != kResultOk)
        return base;
    // A repeated initialize without a terminate between keeps the timer that already runs.
    if (timer_ == nullptr) {
        timer_ = new CVSTGUITimer(&timerTarget_, kTimerPeriodMs);
        timer_->start();
    }
    return kResultOk;
}

tresult OVst3ControllerWrapper::terminate()
{
    // The timer goes first, so no tick can run into the lists and views being taken down below.
    if (CVSTGUITimer* timer = std::exchange(timer_, nullptr)) {
        timer->stop();
        timer->release();
    }
    // Open gestures are closed with the host before the base class terminates.
    endAllAutomaticEdits();
    endAllEditorEdits();
    setEffect(nullptr);
    setStorage(nullptr);
    // Needed besides setEffect: when effect_ was already null, setEffect sees no change and leaves
    // the views in the list.
    views_.removeAll();
    currentView_ = nullptr;
    return EditControllerEx1::terminate();
}

// ---- messages -------------------------------------------------------------------------

tresult OVst3ControllerWrapper::sendBinaryMessage(
    const char8* messageId, const char8* attributeId, const void* data, uint32 size)
{
    // The namespace qualifier picks the free function; without it the name would find this member
    // instead.
    return Vst::sendBinaryMessage(*this, messageId, attributeId, data, size);
}

tresult OVst3ControllerWrapper::notify(IMessage* message)
{
    const tresult base = EditControllerEx1::notify(message);
    // kResultFalse from the base means the message is still open; another result is final and is
    // passed on.
    if (base != kResultFalse)
        return base;
    if (messageIs(message, "ConnectEffectPointer")) {
        OEffect* effect = messageEffect(message);
        if (effect == nullptr)
            return kResultFalse;
        // The order matters: setEffect closes the views of the old effect while its storage is
        // still in place, and only then does setStorage replace the storage and the parameters.
        setEffect(effect);
        setStorage(storageOf(effect));
        return kResultOk;
    }
    if (messageIs(message, "DisconnectEffectPointer")) {
        // The pointer in the message is not read, so the link is dropped whichever effect was
        // named.
        setEffect(nullptr);
        setStorage(nullptr);
        return kResultOk;
    }
    const bool stereo = messageIs(message, "STEREO");
    if (stereo || messageIs(message, "MONO")) {
        channelCount_ = stereo ? 2 : 1;
        OEffect* effect = messageEffect(message);
        if (effect == nullptr)
            return kResultFalse;
        // Rebinding keeps the parameter objects the host already knows; only the storage behind
        // them changes.
        rebindParameters(storageOf(effect));
        return kResultOk;
    }
    if (messageIs(message, "NUMCHANNEL")) {
        OEffect* effect = messageEffect(message);
        if (effect == nullptr)
            return kResultFalse;
        OParameterStorageBase* storage = storageOf(effect);
        int32_t channels = 0;
        // When the effect does not answer, the earlier channel count stays.
        if (effect->getProperty(13, &channels))
            channelCount_ = channels;
        rebindParameters(storage);
        return kResultOk;
    }
    if (messageIs(message, "Active")) {
        bool flag = false;
        if (readMessageFlag(message, flag))
            setActiveState(flag);
    }
    return kResultFalse;
}

// ---- effect, storage and parameters ---------------------------------------------------

void OVst3ControllerWrapper::setEffect(OEffect* effect)
{
    // Naming the same effect again leaves open editors alone; only a real change closes them, and
    // it does so while effect_ still holds the old pointer.
    if (effect != effect_)
        closeEditorViews();
    effect_ = effect;
}

void OVst3ControllerWrapper::closeEditorViews()
{
    // An open editor reads the effect's storage on every tick: it closes while that is still
    // there. Each view leaves the list as it closes.
    while (views_.count() > 0) {
        ControllerView* view = views_.at(views_.count() - 1);
        view->effectGone();
        views_.remove(view);
    }
    currentView_ = nullptr;
}

void OVst3ControllerWrapper::setStorage(OParameterStorageBase* storage)
{
    // Null is a valid argument: buildParameters then empties the parameter list and adds nothing.
    storage_ = storage;
    buildParameters(storage);
}

void OVst3ControllerWrapper::buildUnits(OParameterStorageBase* storage)
{
    units_.removeAll();
    if (storage == nullptr)
        return;
    for (int32 i = 0; i < storage->getUnitDefinitionCount(); ++i) {
        UnitDefinition def;
        storage->getUnitDefinition(i, def);
        // Id 0 is the root unit in VST3, which exists without being declared, so it is not added a
        // second time.
        if (def.id == 0)
            continue;
        UnitInfo info {};
        info.id = def.id;
        info.parentUnitId = def.parentId;
        String name(def.name.data());
        // If the conversion fails the name stays empty, since info was zeroed above.
        if (name.toWideString())
            name.copyWideTo(info.name, 128);
        // The field holds 128 characters; ending it here leaves at most 127 for the name, even if
        // the copy filled it.
        info.name[127] = 0;
        info.programListId = kNoProgramListId;
        appendUnit(new Unit(info));
    }
}

void OVst3ControllerWrapper::buildParameters(OParameterStorageBase* storage)
{
    // The old entries go first, even for a null storage, because they refer to the storage being
    // replaced.
    parameters_.removeAll();
    if (storage == nullptr)
        return;
    buildUnits(storage);
    // The index doubles as the parameter id, which is what lets setComponentState and
    // publishParameter look a parameter up by its storage index.
    for (int32 i = 0; i < storage->getParameterCount(); ++i)
        parameters_.insert(new WQZParameter(i, storage));
    for (int32 j = 0; j < getPluginMeterCount(); ++j)
        parameters_.insert(new WQZVuParameter(j));
    // With MIDI accepted, a plug-in of 10 parameters and 2 meters ends up with 10 + 2 + 130 = 142
    // entries.
    if (getPluginAcceptsMidi())
        for (int32 n = 0; n < kMidiParameterCount; ++n)
            parameters_.insert(new WQZMidiParameter(n));
}

void OVst3ControllerWrapper::rebindParameters(OParameterStorageBase* storage)
{
    // A null storage changes nothing here, unlike in setStorage, where it empties the list.
    if (storage == nullptr)
        return;
    storage_ = storage;
    // By id: the hardware controller lists its parameters in address-map order, not in
    // index order, and meters after them.
    for (int32 i = 0; i < parameters_.count(); ++i)
        if (auto* p = dynamic_cast<WQZParameter*>(parameters_.at(i)))
            p->rebind(storage, p->getIndex());
    if (componentHandler_ != nullptr) {
        // The other storage may differ in titles as well as values, so the host is asked to read
        // both again.
        componentHandler_->restartComponent(kParamTitlesChanged);
        componentHandler_->restartComponent(kParamValuesChanged);
    }
    if (componentHandler2_ != nullptr)
        componentHandler2_->setDirty(false);
}

// The stream is not read. The controller shares the effect's storage, so the values are taken from
// there and set on the parameters directly, without a call back into the effect.
tresult OVst3ControllerWrapper::setComponentState(IBStream*)
{
    if (storage_ == nullptr)
        return kResultOk;
    for (int32 i = 0; i < storage_->getParameterCount(); ++i)
        if (Parameter* p = parameterById(ParamID(i)))
            p->setNormalized(storage_->getNormalized(i));
    return kResultOk;
}

tresult OVst3ControllerWrapper::setParamNormalized(ParamID id, ParamValue value)
{
    // Such a value would reach the effect and from there the device.
    if (!std::isfinite(value))
        return kResultFalse;
    value = std::clamp(value, 0.0, 1.0);
    // An unchanged value ends here, which keeps an echo from the host from running through the
    // effect again.
    if (getParamNormalized(id) == value)
        return kResultOk;
    tresult result = EditController::setParamNormalized(id, value);
    // hostPerformEdit below may make the host call back in. Such a nested call still stores its
    // value in the base class but must not reach the effect, or the two would chase each other.
    if (changing_)
        return kResultFalse;
    changing_ = true;
    if (id < kMeterParamIdBase) {
        if (effect_ != nullptr && storage_ != nullptr) {
            // The values before and after the call are compared. Say id 3 is set to 0.7 and the
            // effect rounds it to 0.75 while also moving parameter 5 from 0.2 to 0.4: both 3 and 5
            // are reported. Had 3 stayed at 0.7, it would not be.
            storage_->copyProgramValues(snapshot_);
            // The storage gives floats, so the request is narrowed before comparing; against the
            // double, a value such as 0.1 would look changed when it was not.
            const float requested = float(value);
            effect_->setParameterFromHost(int32(id), requested);
            storage_->copyProgramValues(after_);
            for (size_t i = 0; i < after_.size() && i < snapshot_.size(); ++i) {
                const bool changedByEffect
                    = i == size_t(id) ? after_[i] != requested : after_[i] != snapshot_[i];
                if (!changedByEffect)
                    continue;
                // Only the begin happens here. onTimer ends the gesture once changes stop, so a
                // quick run of changes is one gesture for the host.
                beginAutomaticEdit(ParamID(i));
                hostPerformEdit(ParamID(i), after_[i]);
                result = EditController::setParamNormalized(ParamID(i), after_[i]);
                // The first refused value ends the loop, but control still reaches the line that
                // clears changing_.
                if (result != kResultOk)
                    break;
            }
        }
    } else if (id < kMidiParamIdBase) {
        storeMeterValue(int32(id - kMeterParamIdBase), float(value));
    }
    changing_ = false;
    return result;
}

void OVst3ControllerWrapper::storeMeterValue(int32 index, float value)
{
    meterBuffer_->pushValue(index, value, 0);
    meterBuffer_->consumeDue();
}

void OVst3ControllerWrapper::editParameter(ParamID id, float value)
{
    // This opens and closes no gesture of its own; beginEditorEdit and endEditorEdit do that.
    setParamNormalized(id, value);
    hostPerformEdit(id, value);
}

void OVst3ControllerWrapper::publishParameter(int32 index)
{
    if (storage_ == nullptr)
        return;
    // The base class setter is used on purpose: the value comes from the storage, so sending it to
    // the effect again would be pointless.
    auto publish = [this](int32 i, float value) {
        hostBeginEdit(ParamID(i));
        hostPerformEdit(ParamID(i), value);
        EditController::setParamNormalized(ParamID(i), value);
        hostEndEdit(ParamID(i));
    };
    // A given index is published without comparing; -1 walks the whole storage and publishes just
    // the parameters whose list value differs from it.
    if (index != -1) {
        publish(index, storage_->getNormalized(index));
        return;
    }
    for (int32 i = 0; i < storage_->getParameterCount(); ++i) {
        Parameter* p = parameterById(ParamID(i));
        const float value = storage_->getNormalized(i);
        if (p != nullptr && p->getNormalized() != value)
            publish(i, value);
    }
}

// ---- edit gestures --------------------------------------------------------------------

void OVst3ControllerWrapper::beginEditorEdit(ParamID id)
{
    // A repeated begin for an id already held tells the host nothing and only renews the time
    // below.
    if (!contains(editorEdits_, id)) {
        editorEdits_.push_back(id);
        hostBeginEdit(id);
    }
    std::erase(automaticEdits_, id);
    editorEditTime_ = gestureTime();
}

void OVst3ControllerWrapper::endEditorEdit(ParamID id)
{
    auto it = std::find(editorEdits_.begin(), editorEdits_.end(), id);
    // An id that was never begun sends no end to the host.
    if (it != editorEdits_.end()) {
        hostEndEdit(id);
        editorEdits_.erase(it);
    }
    std::erase(automaticEdits_, id);
}

void OVst3ControllerWrapper::endAllEditorEdits()
{
    // endEditorEdit erases the entry it is given, so the list shrinks each time round and the loop
    // ends.
    while (!editorEdits_.empty())
        endEditorEdit(editorEdits_.back());
}

void OVst3ControllerWrapper::beginAutomaticEdit(ParamID id)
{
    // A parameter the user is holding is not begun a second time for the effect's sake; the time
    // is renewed either way.
    if (!contains(automaticEdits_, id) && !contains(editorEdits_, id)) {
        automaticEdits_.push_back(id);
        hostBeginEdit(id);
    }
    automaticEditTime_ = gestureTime();
}

void OVst3ControllerWrapper::endAutomaticEdit(ParamID id)
{
    auto it = std::find(automaticEdits_.begin(), automaticEdits_.end(), id);
    if (it == automaticEdits_.end())
        return;
    automaticEdits_.erase(it);
    if (!contains(editorEdits_, id))
        hostEndEdit(id);
}

void OVst3ControllerWrapper::endAllAutomaticEdits()
{
    while (!automaticEdits_.empty())
        endAutomaticEdit(automaticEdits_.back());
}

CMessageResult OVst3ControllerWrapper::handleMessage(CBaseObject*, const char8* message)
{
    // This compares addresses, not text, so the message has to be the timer's own constant.
    if (message != kMsgTimer)
        return kMessageUnknown;
    onTimer();
    return kMessageNotified;
}

void OVst3ControllerWrapper::onTimer()
{
    const uint32 now = tickCount();
    // One time serves all editor gestures, so they end together: last renewed at tick 1000, they
    // end on the first timer call later than 1000 + kGestureTimeoutMs. Setting the time to 0 then
    // marks nothing as pending.
    if (editorEditTime_ != 0 && editorEditTime_ + kGestureTimeoutMs < now) {
        endAllEditorEdits();
        editorEditTime_ = 0;
    }
    if (automaticEditTime_ != 0 && automaticEditTime_ + kGestureTimeoutMs < now) {
        endAllAutomaticEdits();
        automaticEditTime_ = 0;
    }
}

// ---- views ----------------------------------------------------------------------------

void OVst3ControllerWrapper::addEditorView(ControllerView* view)
{
    if (view != nullptr)
        views_.add(view);
}

void OVst3ControllerWrapper::removeEditorView(ControllerView* view)
{
    views_.remove(view);
    if (currentView_ == view)
        currentView_ = nullptr;
}

void OVst3ControllerWrapper::onEditorOpened(FUnknown* editor)
{
    // The editor is matched by its interface pointer, so its view must have been added before.
    // Null or an unknown editor leaves currentView_ as it was.
    for (int32 i = 0; editor != nullptr && i < views_.count(); ++i)
        if (views_.at(i)->unknown() == editor)
            currentView_ = views_.at(i);
}

void OVst3ControllerWrapper::onEditorClosed(FUnknown* editor)
{
    // Closing an editor that is not the current one changes nothing.
    if (currentView_ != nullptr && currentView_->unknown() == editor)
        currentView_ = nullptr;
}

ControllerView* OVst3ControllerWrapper::makeView(bool deviceLinked)
{
    const ControllerViewMaker maker = controllerViewMaker();
    // The view maker is optional; without one there is no view, and createView hands null to the
    // host.
    ControllerView* view = maker != nullptr ? maker(*this, deviceLinked) : nullptr;
    if (view == nullptr)
        return nullptr;
    OGuiEditor* editor = factory_->createEditor(view->editorLink());
    view->setEditor(editor);
    // The storage is handed over as kind 2, the same number under which storageOf asks the effect
    // for it. A view may also be returned without an editor.
    if (editor != nullptr)
        editorOperations().notify(editor, 2, storage_);
    return view;
}

IPlugView* OVst3ControllerWrapper::createView(FIDString name)
{
    if (name == nullptr || std::strcmp(name, "editor") != 0)
        return nullptr;
    ControllerView* view = makeView(false);
    if (view == nullptr)
        return nullptr;
    // The channel count follows as kind 13, so the editor has it before the host attaches the
    // view.
    if (OGuiEditor* editor = view->getEditor())
        editorOperations().notify(editor, 13, &channelCount_);
    return view->plugView();
}

void OVst3ControllerWrapper::setActiveState(bool flag)
{
    // The flag is kept even with no view open, so isActiveState can still answer later.
    active_ = flag;
    if (currentView_ != nullptr)
        currentView_->setActiveState(flag);
}

bool OVst3ControllerWrapper::isActiveState() const
{
    return active_;
}

bool OVst3ControllerWrapper::editorRequest(int32 kind, void* data)
{
    return effect_ != nullptr && effect_->editorRequest(kind, data);
}

bool OVst3ControllerWrapper::getEffectProperty(int32 kind, void* out)
{
    // Meters are answered from this controller's own buffer, with or without an effect; other
    // kinds need a connected effect.
    if (kind == 3 && out != nullptr) {
        *static_cast<OVuBuffer**>(out) = meterBuffer_;
        return true;
    }
    return effect_ != nullptr && effect_->getProperty(kind, out);
}

// ---- MIDI and the XML representation --------------------------------------------------

tresult OVst3ControllerWrapper::getMidiControllerAssignment(int32, int16, CtrlNumber number, ParamID& id)
{
    // Bus and channel are ignored, so all channels share one set of parameters: controller 7
    // becomes kMidiParamIdBase + 7.
    if (!getPluginAcceptsMidi() || number < 0 || number >= kMidiParameterCount)
        return kResultFalse;
    id = kMidiParamIdBase + ParamID(number);
    return kResultOk;
}

tresult OVst3ControllerWrapper::getXmlRepresentationStream(RepresentationInfo& info, IBStream* stream)
{
    if (stream == nullptr || effect_ == nullptr || !effect_->hasXmlRepresentation())
        return kResultFalse;
    // The length is tested within the field's size, as the name may lack a terminator, and it must
    // be exactly 7, so "Generic2" is refused.
    if (strnlen(info.name, RepresentationInfo::kNameSize) != 7 || std::strncmp(info.name, "Generic", 7) != 0)
        return kResultFalse;
    FUID id;
    // The false asks for the component's class id rather than the controller's.
    OVst3EffectWrapper::buildClassIdString(id, getPluginUniqueId(), getPluginName(), false);
    // Room for 32 hex digits and the terminator.
    char8 idText[33] = {};
    id.toString(idText);
    RepresentationWriter writer(stream, getPluginVendor(), getPluginName(), idText, info);
    writer.startPage("Main Page");
    {
        // The inner scope destroys this stream wrapper before the writer closes the page on the
        // same stream.
        OVst3Stream body(stream);
        effect_->writeXmlRepresentation(&body);
    }
    writer.endPage();
    writer.finish();
    return kResultOk;
}

} // namespace Kolvarden::Vst
