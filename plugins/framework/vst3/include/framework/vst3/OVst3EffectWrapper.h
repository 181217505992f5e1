#pragma once
// The component adapter: one framework effect (OEffect with its core and storage) behind the
// host's component and audio-processor interfaces. It owns the effect objects, turns process
// calls into the framework's process record, host parameter changes and note events into the
// parameter-change list and MIDI events, publishes the effect's meters as output parameter
// changes, saves and restores the state chunk, and tells its controller about the effect
// through connection messages that carry pointers (so both live in one process).
//
// Threads: process runs on the host's audio thread, everything else on the main thread (see
// DESIGN.md beside this target for what the two share).

#include <atomic>
#include <mutex>

#include "framework/OEffectWrapper.h"
#include "framework/ParamChangeList.h"
#include "framework/TimeInfo.h"
#include "framework/vst3/ConnectionMessage.h"
#include "framework/vst3/LivePointers.h"
#include "sdk/base/FUID.h"
#include "sdk/vst/AudioEffect.h"
#include "sdk/vst/IStateCheck.h"

class OEffect;
class OGuiEditor;
class OParameterStorageBase;
class OWqzFactory;

namespace Kolvarden::Vst {

class OVst3ProtectedFuncImp;

// Parameter ids the host sees: storage parameter indices, meters and MIDI inputs.
inline constexpr ParamID kMeterParamIdBase = 0x10000000;
inline constexpr ParamID kMidiParamIdBase = 0x20000000;
inline constexpr ParamID kMidiIgnoredParamId = 0x20000080;
inline constexpr ParamID kMidiPitchBendParamId = 0x20000081;

class OVst3EffectWrapper : public AudioEffect, public IStateCheck, public OEffectWrapper {
public:
    OVst3EffectWrapper();
    ~OVst3EffectWrapper() override;

    // IStateCheck here, everything else the base's.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return AudioEffect::addRef(); }
    uint32 release() override { return AudioEffect::release(); }

    // IPluginBase: 1 when the framework cannot start, a side chain is refused or the
    // parameter-change list cannot be made; buses already added stay until terminate.
    tresult initialize(FUnknown* context) override;
    // Tells a connected controller the effect is gone, then deletes the effect objects.
    tresult terminate() override;
    // IConnectionPoint: "ConnectEffectPointer" then "MONO" or "STEREO" to the peer.
    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    // "ConnectEditorPointer" (a live editor of this module, 8 bytes) and
    // "DisconnectEditorPointer"; 1 for anything else.
    tresult notify(IMessage* message) override;
    // IComponent
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    // IStateCheck: the codec's answer for the chunk setState reads; 1 without the effect.
    tresult checkState(IBStream* state) override;
    // IAudioProcessor
    tresult setBusArrangements(
        SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) override;
    uint32 getLatencySamples() override;
    // kResultFalse, changing nothing, for a rate the effect's core does not hold; otherwise
    // tells the effect the rate and block size, then the base's answer (kResultFalse for
    // 64-bit samples).
    tresult setupProcessing(ProcessSetup& setup) override;
    // [audio-thread, no-alloc] Always 0.
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override;

    // OEffectWrapper
    int32_t notify(int32_t kind, void* data) override;
    int32_t query(int32_t kind, void* data) override;
    void parameterChanged(int32_t index) override;
    // [any-thread] The time information of the latest process call.
    void getTimeInfo(TimeInfo* record) override;
    void getHostName(char* buffer) override;
    bool queryFlag() override { return false; }

    // A message from the host with one binary attribute to the peer: the peer's result, 1
    // when the host makes no message.
    virtual tresult sendBinaryMessage(
        const char8* messageId, const char8* attributeId, const void* data, uint32 size);

    // The compatibility class id of a plug-in: the description's explicit texts when both
    // exist, else "VSE" (controller) or "VST", the four-character code and nine lower-cased
    // bytes of the short name (or name).
    static void buildClassIdString(FUID& out, int32 code, const char8* name, bool forController);
    // The same from explicit values, without the description.
    static void buildClassIdFrom(FUID& out, int32 code, const char8* name, const char8* shortName,
        const char8* componentText, const char8* controllerText, bool forController);
    // Upper-cases text, drops everything but hex digits and parses the 32 left; false (out
    // unchanged) when they are not 32.
    static bool classIdFromText(FUID& out, const char8* text);

    OEffect* getEffect() const { return effect_; }
    OParameterStorageBase* getStorage() const { return storage_; }
    OGuiEditor* getEditor() const { return editor_.load(); }
    bool isStateRestored() const { return stateRestored_; }
    void setStateRestored(bool flag) { stateRestored_ = flag; }
    // [any-thread] With the bypass flag on the parameter: the effect takes the storage's
    // current value as its bypass. Answers 999.
    int32 updateBypass(int32 index);
    bool hasSideChain() const { return sideChain_; }

protected:
    // [audio-thread] The steps of process.
    void readInputParameterChanges(IParameterChanges* changes, ParamChangeList& list);
    void readInputEvents(IEventList* events);
    void readProcessContext(ProcessContext* context);
    void writeOutputParameterChanges(IParameterChanges* changes);
    // [audio-thread, no-alloc] Zeros every output channel for the call's samples and marks it
    // silent: a host need not clear its buffers, so output left untouched is stale memory.
    static void clearOutputs(ProcessData& data);
    // The side-chain input for n main channels: 0, or 1 when refused.
    tresult setupSideChainBus(int32 channels);
    void reattachEditor(int32 x, int32 y, int32 channels);
    // The storage for a new channel count of layout 2: a new one from the framework factory,
    // installed in the effect (the previous one goes with it). A storage that does not depend
    // on the channel count may answer the current one, which keeps its values.
    virtual OParameterStorageBase* storageForChannels(int32 channels);
    // Sends id with the 8 bytes of pointer.
    tresult sendPointerMessage(const char8* id, const void* pointer);

private:
    OWqzFactory* factory_;
    OEffect* effect_ = nullptr;
    OParameterStorageBase* storage_ = nullptr;
    std::atomic<OGuiEditor*> editor_ { nullptr };
    ParamChangeList* changes_ = nullptr;
    TimeInfo timeInfo_ {};
    std::mutex timeInfoLock_; // the audio thread only try_locks it
    int32 lastProcessMode_ = 0;
    bool offlineLatch_ = false;
    std::atomic<bool> bypass_ { false }; // main (chunk reader) and audio thread
    bool sideChain_ = false;
    bool stateRestored_ = false;
    OVst3ProtectedFuncImp* codec_;
    qb::framework::vst3::LiveRegistration liveComponent_;
    qb::framework::vst3::LiveRegistration liveEffect_;
};

} // namespace Kolvarden::Vst
