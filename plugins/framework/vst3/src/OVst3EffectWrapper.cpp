/*
 * Owns the effect object and turns the host's calls for buses, sample rate, activation and state
 * into calls on it. initialize builds effect, storage and core through a factory; terminate tells
 * the peer to let go before it deletes the effect. The effect's address travels to the peer as raw
 * bytes in messages, and an editor's address comes back the same way and is checked before use. A
 * new channel layout swaps the storage, carries parameter values across, and then informs both
 * peer and editor. Methods that use the effect cope with its absence before initialize and after
 * terminate.
 */
#include "framework/vst3/OVst3EffectWrapper.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/FrameworkGlobals.h"
#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OWqzFactory.h"
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/OVst3ProtectedFuncImp.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/base/ConstWideStringTable.h"
#include "sdk/base/String.h"
#include "sdk/vst/IHostApplication.h"
#include "sdk/vst/IMessage.h"
#include "sdk/vst/PluginModule.h"
#include "sdk/vst/SpeakerArrangementNames.h"

using qb::framework::vst3::editorOperations;
using qb::framework::vst3::isLive;
using qb::framework::vst3::LiveKind;

namespace Kolvarden::Vst {

namespace {

// getHostName writes this many bytes every time it succeeds, however short the name, so a caller's
// buffer must hold 287.
constexpr int32 kHostNameBytes = 287;
constexpr int32 kChangeListRoom = 64;

const TChar* wide(const char8* text)
{
    return ConstWideStringTable::instance()->getString(text);
}

int32 speakerCount(SpeakerArrangement arrangement)
{
    // An arrangement is a bit mask with one bit per speaker, so stereo, with two bits set, gives
    // 2.
    return std::popcount(arrangement);
}

} // namespace

OVst3EffectWrapper::OVst3EffectWrapper()
    : factory_(OWqzFactory::instance())
    , codec_(new OVst3MCFACTProtectedFuncImp)
{
    FUID controller;
    // The controller's id is derived from the same code and name as the component's, with only the
    // last argument telling them apart.
    buildClassIdString(controller, getPluginUniqueId(), getPluginName(), true);
    setControllerClass(controller);
    liveComponent_.reset(LiveKind::Component, this);
}

OVst3EffectWrapper::~OVst3EffectWrapper()
{
    // A host that skipped terminate: the effect objects still go.
    if (effect_ != nullptr)
        terminate();
    delete codec_;
    factory_->release();
}

tresult OVst3EffectWrapper::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IStateCheck>(this, iid, obj))
        return kResultOk;
    return AudioEffect::queryInterface(iid, obj);
}

// ---- compatibility class id -----------------------------------------------------------

void OVst3EffectWrapper::buildClassIdString(FUID& out, int32 code, const char8* name, bool forController)
{
    // Supplies the plug-in's own descriptions, so that buildClassIdFrom depends on its arguments
    // alone.
    buildClassIdFrom(out, code, name, getPluginShortName(), getPluginComponentClassIdText(),
        getPluginControllerClassIdText(), forController);
}

void OVst3EffectWrapper::buildClassIdFrom(FUID& out, int32 code, const char8* name, const char8* shortName,
    const char8* componentText, const char8* controllerText, bool forController)
{
    // Fixed id texts count only when both are given and the chosen one parses; otherwise the id is
    // computed below. One text alone is ignored, so the pair comes from one source.
    if (componentText != nullptr && controllerText != nullptr
        && classIdFromText(out, forController ? controllerText : componentText))
        return;
    // The short name wins over the full name, and with neither the name part is all zeros.
    const char8* source = shortName != nullptr ? shortName : (name != nullptr ? name : "");
    // 6 digits of prefix, 8 of code and 9 characters at 2 digits each make 32, plus the
    // terminator.
    char8 text[33];
    // The prefix differs between controller and component, so the same code and name still give
    // two distinct ids.
    int n = std::snprintf(text, sizeof text, "%06X%08X", forController ? 0x565345u : 0x565354u, uint32(code));
    bool ended = false;
    // Exactly nine characters are used. "Ab" gives 6162 and then seven times 00; names that differ
    // only after the ninth character give the same digits. Once the end is seen, source is not
    // read any further.
    for (int j = 0; j < 9; ++j) {
        unsigned char c = 0;
        if (!ended && source[j] != 0)
            c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(source[j])));
        else
            ended = true;
        // ASCII lower case only: the host's locale must not change an id.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        n += std::snprintf(text + n, sizeof text - size_t(n), "%02X", c);
    }
    out.fromString(text);
}

bool OVst3EffectWrapper::classIdFromText(FUID& out, const char8* text)
{
    if (text == nullptr)
        return false;
    std::string digits;
    for (const char8* c = text; *c != 0; ++c) {
        char8 u = (*c >= 'a' && *c <= 'z') ? char8(*c - 'a' + 'A') : *c;
        // Characters that are not hex digits are dropped, so braces and dashes may stay in the
        // text. What remains must be exactly 32 digits; 31 or 33 are refused.
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))
            digits.push_back(u);
    }
    return digits.size() == 32 && out.fromString(digits.c_str());
}

// ---- life cycle -----------------------------------------------------------------------

tresult OVst3EffectWrapper::initialize(FUnknown* context)
{
    if (!FrameworkGlobals::acquire())
        return kResultFalse;
    const tresult base = AudioEffect::initialize(context);
    if (base != kResultOk) {
        // No effect exists yet to give this use back when it is deleted, so it is released here.
        FrameworkGlobals::release();
        return base;
    }
    int32 channels = 2;
    // Only a value of 0 starts out mono; the others start stereo, and a flexible layout can change
    // later in setBusArrangements.
    if (getPluginIsStereo() == 0) {
        createAudioInputBus(wide("Mono In"), SpeakerArr::kMono, kMain, BusInfo::kDefaultActive);
        createAudioOutputBus(wide("Mono Out"), SpeakerArr::kMono, kMain, BusInfo::kDefaultActive);
        channels = 1;
    } else {
        createAudioInputBus(wide("Stereo In"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
        createAudioOutputBus(wide("Stereo Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    }
    if (getPluginAcceptsMidi())
        createEventInputBus(wide("Midi In"), 1, kMain, BusInfo::kDefaultActive);

    // The effect comes first, because storage and core are both created from it.
    effect_ = factory_->createEffect(this);
    // Registered before its address is ever sent, since the controller refuses a pointer that is
    // not listed as live.
    liveEffect_.reset(LiveKind::Effect, effect_);
    storage_ = factory_->createParameterStorage(effect_, 1);
    OPluginCore* core = factory_->createPluginCore(effect_);
    effect_->createVuBuffer(getPluginMeterCount());
    if (getPluginAcceptsMidi())
        effect_->createMidiBuffer();
    // Core, meter buffer and MIDI buffer are all in place by the time the effect initializes.
    effect_->attachCore(core);
    effect_->initialize();

    const tresult sideChain = setupSideChainBus(channels);
    if (sideChain != kResultOk)
        return sideChain;
    changes_ = new ParamChangeList;
    if (changes_->reserve(kChangeListRoom) != 0) {
        delete changes_;
        changes_ = nullptr;
        return kResultFalse;
    }
    return kResultOk;
}

tresult OVst3EffectWrapper::setupSideChainBus(int32 channels)
{
    int32_t count = 0;
    // The effect decides from the main channel count how many side chain channels it wants: 0 for
    // none, 1 for mono, 2 for stereo. More than that is refused.
    if (effect_ == nullptr || effect_->getSideChainChannels(channels, &count) != 0)
        return kResultFalse;
    BusList* inputs = getBusList(kAudio, kInput);
    // The side chain has to become the second input, so exactly the main input may exist at this
    // point.
    if (inputs == nullptr || inputs->count() != 1)
        return kResultFalse;
    if (count == 0)
        return kResultOk;
    // setBusArrangements reads this flag to expect two inputs instead of one.
    sideChain_ = true;
    // The trailing 0 leaves out the default-active flag, so the side chain stays off until the
    // host activates it.
    if (count == 1)
        createAudioInputBus(wide("SideChain In"), SpeakerArr::kMono, kAux, 0);
    else if (count == 2)
        createAudioInputBus(wide("SideChain In"), SpeakerArr::kStereo, kAux, 0);
    else
        return kResultFalse;
    return kResultOk;
}

tresult OVst3EffectWrapper::terminate()
{
    // The controller must stop using the effect before it goes, whether or not the host
    // disconnected first.
    if (effect_ != nullptr && getPeer() != nullptr)
        sendPointerMessage("DisconnectEffectPointer", effect_);
    // Cleared before the effect is torn down, so whatever the effect still sends through notify or
    // query finds no editor.
    editor_.store(nullptr);
    // effect_ is emptied before the deletion, so a call that arrives meanwhile sees null rather
    // than a half-destroyed object.
    if (OEffect* effect = std::exchange(effect_, nullptr)) {
        // Taken off the live list before the delete, so a late message carrying this address is
        // turned down.
        liveEffect_.reset(LiveKind::Effect, nullptr);
        effect->releaseAll();
        delete effect; // gives back the framework use initialize took
    }
    storage_ = nullptr;
    delete std::exchange(changes_, nullptr);
    return AudioEffect::terminate();
}

// ---- messages -------------------------------------------------------------------------

tresult OVst3EffectWrapper::sendBinaryMessage(
    const char8* messageId, const char8* attributeId, const void* data, uint32 size)
{
    return Vst::sendBinaryMessage(*this, messageId, attributeId, data, size);
}

tresult OVst3EffectWrapper::sendPointerMessage(const char8* id, const void* pointer)
{
    // The address is sent as its plain bytes, so it means something only within the same process.
    const PointerBytes carried(pointer);
    return sendBinaryMessage(id, kPointerAttribute, carried.bytes, sizeof carried.bytes);
}

tresult OVst3EffectWrapper::connect(IConnectionPoint* other)
{
    // The base class goes first, as a message needs a peer to be sent to.
    const tresult base = AudioEffect::connect(other);
    if (base != kResultOk)
        return base;
    // This must precede the channel message: it makes the controller build its parameters, which
    // MONO or STEREO then only rebinds.
    const tresult sent = sendPointerMessage("ConnectEffectPointer", effect_);
    AudioBus* first = getAudioInputBus(0);
    if (first == nullptr)
        return sent;
    // Any first input that is not mono is announced as STEREO, and this second result is the one
    // returned.
    return sendPointerMessage(first->getArrangement() == SpeakerArr::kMono ? "MONO" : "STEREO", effect_);
}

tresult OVst3EffectWrapper::disconnect(IConnectionPoint* other)
{
    // Sent while the peer is still attached; after the base class call there would be no one to
    // receive it.
    sendPointerMessage("DisconnectEffectPointer", effect_);
    editor_.store(nullptr);
    return AudioEffect::disconnect(other);
}

tresult OVst3EffectWrapper::notify(IMessage* message)
{
    const tresult base = AudioEffect::notify(message);
    if (base != kResultFalse)
        return base;
    FIDString id = message->getMessageID();
    if (id == nullptr)
        return kResultFalse;
    if (std::strcmp(id, "ConnectEditorPointer") == 0) {
        void* pointer = nullptr;
        // An address that is not a live editor is refused, and the editor known so far is kept.
        if (!readMessagePointer(message, pointer) || !isLive(LiveKind::Editor, pointer))
            return kResultFalse;
        editor_.store(static_cast<OGuiEditor*>(pointer));
        return kResultOk;
    }
    if (std::strcmp(id, "DisconnectEditorPointer") == 0) {
        editor_.store(nullptr);
        return kResultOk;
    }
    return kResultFalse;
}

// ---- settings -------------------------------------------------------------------------

tresult OVst3EffectWrapper::setActive(TBool state)
{
    if (effect_ != nullptr)
        effect_->setActive(state != 0);
    const uint8 flag = state != 0 ? 1 : 0;
    // The flag sits in the first byte of a pointer-sized block with the rest zero, because it
    // travels under the same attribute as the pointers.
    uint8 bytes[sizeof(void*)] = { flag };
    sendBinaryMessage("Active", kPointerAttribute, bytes, sizeof bytes);
    return kResultOk;
}

tresult OVst3EffectWrapper::setupProcessing(ProcessSetup& setup)
{
    // A rate the model does not hold is refused before anything changes: the effect goes on
    // at the rate it has.
    if (effect_ != nullptr && !effect_->supportsSampleRate(setup.sampleRate))
        return kResultFalse;
    if (effect_ != nullptr) {
        effect_->setSampleRate(setup.sampleRate);
        effect_->setBlockSize(setup.maxSamplesPerBlock);
    }
    return AudioEffect::setupProcessing(setup);
}

uint32 OVst3EffectWrapper::getLatencySamples()
{
    return effect_ != nullptr ? uint32(effect_->getLatencySamples()) : 0;
}

uint32 OVst3EffectWrapper::getTailSamples()
{
    return effect_ != nullptr ? uint32(effect_->getTailSamples()) : 0;
}

tresult OVst3EffectWrapper::setState(IBStream* state)
{
    if (codec_ == nullptr || storage_ == nullptr || effect_ == nullptr)
        return kResultFalse;
    OVst3EffectWrapperAccessorImp accessor(*this);
    // The effect is told that the coming values are a restore and not edits. The mark is lifted
    // whatever the codec returns.
    effect_->setRestoring(true);
    const tresult r = codec_->readState(&accessor, state);
    effect_->setRestoring(false);
    return r;
}

tresult OVst3EffectWrapper::checkState(IBStream* state)
{
    if (codec_ == nullptr || storage_ == nullptr || effect_ == nullptr)
        return kResultFalse;
    // Unlike setState, this does not put the effect into restoring mode.
    OVst3EffectWrapperAccessorImp accessor(*this);
    return codec_->checkState(&accessor, state);
}

tresult OVst3EffectWrapper::getState(IBStream* state)
{
    if (codec_ == nullptr || storage_ == nullptr || effect_ == nullptr)
        return kResultFalse;
    OVst3EffectWrapperAccessorImp accessor(*this);
    return codec_->writeState(&accessor, state);
}

int32 OVst3EffectWrapper::updateBypass(int32 index)
{
    OParameterStorageBase* storage = storage_;
    // Parameters without the bypass flag are passed over, so this can be called for any index the
    // storage accepts.
    if (storage != nullptr && effect_ != nullptr && (storage->getFlags(index) & kParameterIsBypass) != 0) {
        const bool bypass = storage->getPlain(index) != 0.0f;
        bypass_ = bypass;
        effect_->setBypass(bypass);
    }
    return 999;
}

// ---- bus arrangements -----------------------------------------------------------------

tresult OVst3EffectWrapper::setBusArrangements(
    SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts)
{
    // Nothing to look at: refused before anything is read.
    if (inputs == nullptr || outputs == nullptr || numIns < 1 || numOuts < 1)
        return kResultFalse;
    const int32 layout = getPluginIsStereo();
    // Fixed layouts only compare: 0 wants one speaker on each side, 1 wants two. Nothing is
    // changed, whichever answer is given.
    if (layout == 0 || layout == 1) {
        const int32 wanted = layout == 0 ? 1 : 2;
        return speakerCount(inputs[0]) == wanted && speakerCount(outputs[0]) == wanted ? kResultOk
                                                                                       : kResultFalse;
    }
    if (effect_ == nullptr || storage_ == nullptr)
        return kResultFalse;

    // Taken before setChannelCounts, while storage_ still holds the values of the old layout.
    std::vector<float> snapshot;
    for (int32 i = 0; i < storage_->getParameterCount(); ++i)
        snapshot.push_back(storage_->getNormalized(i));
    OGuiEditor* editor = editor_.load();
    const auto& ops = editorOperations();
    bool editorWasOpen = false;
    int32_t x = 0, y = 0;
    if (editor != nullptr && ops.isOpen(editor)) {
        // The position is noted now because the editor is closed before the storage changes and
        // reopened at the same place afterwards.
        editorWasOpen = true;
        ops.getPosition(editor, &x, &y);
    }
    // With a side chain the host has to pass two inputs, although only the first one is looked at.
    const int32 expectedIns = sideChain_ ? 2 : 1;
    if (numIns != expectedIns || numOuts != 1)
        return kResultFalse;
    int32_t in = speakerCount(inputs[0]);
    int32_t out = speakerCount(outputs[0]);
    AudioBus* firstInput = getAudioInputBus(0);
    if (firstInput == nullptr)
        return kResultFalse;
    // Both counts are passed by address, so the effect can replace them; from here on, in is the
    // effect's count and may differ from the host's.
    const int32_t adjusted = effect_->setChannelCounts(&in, &out);
    if (editorWasOpen)
        ops.close(editor);
    OParameterStorageBase* const previous = storage_;
    storage_ = storageForChannels(in);
    // Values are carried over only from the second change on; the first time, the storage keeps
    // its own. If the storage is the same object there is nothing to copy.
    if (stateRestored_ && storage_ != previous) {
        effect_->setRestoring(true);
        for (int32 i = 0; i < int32(snapshot.size()); ++i)
            effect_->setParameterFromHost(i, snapshot[size_t(i)]);
        effect_->setRestoring(false);
    }
    // From now on the values survive every later change of the arrangement.
    stateRestored_ = true;
    // Sent once the values are back, because the controller answers by rebinding its parameters
    // and asking the host to read them again.
    sendPointerMessage("NUMCHANNEL", effect_);

    if (firstInput->getArrangement() != inputs[0]) {
        // This removes the side chain bus too, so the flag is reset and setupSideChainBus below
        // starts from a single input, as it requires.
        clearAudioBuses();
        sideChain_ = false;
        SpeakerArrangement inArrangement = inputs[0];
        SpeakerArrangement outArrangement = outputs[0];
        const char8* inName = getSpeakerArrangementName(inArrangement, true);
        const char8* outName = getSpeakerArrangementName(outArrangement, true);
        // The effect settled on counts of its own, so the buses follow those: asked for mono in
        // and stereo out, with in set to 2, both buses become stereo. For counts above 2 the
        // output copies the input.
        if (adjusted == 2) {
            if (in == 1) {
                inArrangement = outArrangement = SpeakerArr::kMono;
                inName = "Mono In";
                outName = "Mono Out";
            } else if (in == 2) {
                inArrangement = outArrangement = SpeakerArr::kStereo;
                inName = "Stereo In";
                outName = "Stereo Out";
            } else {
                outArrangement = inArrangement;
                outName = inName;
            }
        }
        createAudioInputBus(wide(inName), inArrangement, kMain, BusInfo::kDefaultActive);
        createAudioOutputBus(wide(outName), outArrangement, kMain, BusInfo::kDefaultActive);
        const tresult sideChain = setupSideChainBus(in);
        if (sideChain != kResultOk)
            return sideChain;
    }
    if (editorWasOpen)
        reattachEditor(x, y, in);
    // Only 0 means the request was taken as asked. With 2 the host gets kResultFalse although the
    // layout has changed, which tells it to look at the buses again.
    return adjusted == 0 ? kResultOk : kResultFalse;
}

OParameterStorageBase* OVst3EffectWrapper::storageForChannels(int32 channels)
{
    return factory_->createParameterStorage(effect_, channels);
}

void OVst3EffectWrapper::reattachEditor(int32 x, int32 y, int32 channels)
{
    // Read again instead of passed in, as the editor may have disconnected in the meantime.
    OGuiEditor* editor = editor_.load();
    if (editor == nullptr)
        return;
    const auto& ops = editorOperations();
    // Storage and channel count are handed over before opening, so the editor never opens on the
    // previous layout's storage.
    ops.notify(editor, 2, storage_);
    int32_t count = channels;
    // The address is that of a local, so it is valid only during this call.
    ops.notify(editor, 13, &count);
    if (!ops.isOpen(editor))
        ops.open(editor, x, y);
}

// ---- the effect's link ----------------------------------------------------------------

int32_t OVst3EffectWrapper::notify(int32_t kind, void* data)
{
    OGuiEditor* editor = editor_.load();
    // The effect gets 1 only when an editor is connected and accepts the notice; with no editor
    // the answer is 0.
    return editor != nullptr && editorOperations().notify(editor, kind, data) ? 1 : 0;
}

int32_t OVst3EffectWrapper::query(int32_t kind, void* data)
{
    OGuiEditor* editor = editor_.load();
    return editor != nullptr && editorOperations().query(editor, kind, data) ? 1 : 0;
}

void OVst3EffectWrapper::parameterChanged(int32_t) { }

void OVst3EffectWrapper::getTimeInfo(TimeInfo* record)
{
    if (record == nullptr)
        return;
    // The copy is made under the lock so that the caller gets one consistent record; code that
    // writes timeInfo_ has to hold the same lock.
    std::lock_guard guard(timeInfoLock_);
    *record = timeInfo_;
}

void OVst3EffectWrapper::getHostName(char* buffer)
{
    FUnknown* context = getHostContext();
    IHostApplication* host = nullptr;
    // On each early return, and when the host gives no name, buffer is left untouched, so the
    // caller should fill it beforehand.
    if (buffer == nullptr || context == nullptr
        || context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&host)) != kResultOk
        || host == nullptr)
        return;
    String128 name = {};
    if (host->getName(name) == kResultOk) {
        // Ends the name in case the host filled all 128 characters.
        name[127] = 0;
        String text(name);
        char8 narrow[kHostNameBytes] = {};
        if (text.toMultiByte())
            text.copyNarrowTo(narrow, 256);
        // Caps the text at 255 bytes, so a name cut off by the copy is still terminated.
        narrow[255] = 0;
        std::memcpy(buffer, narrow, kHostNameBytes);
    }
    // queryInterface handed out a reference, which is given back whether or not a name was read.
    host->release();
}

} // namespace Kolvarden::Vst
