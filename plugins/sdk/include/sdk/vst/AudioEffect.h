#pragma once
// A component that processes audio: process set-up, bus arrangements, sample sizes.
// Configuration calls come on the host's main thread while processing is off.

#include "sdk/vst/Component.h"
#include "sdk/vst/IAudioProcessor.h"

namespace Kolvarden::Vst {

class AudioEffect : public Component, public IAudioProcessor {
public:
    AudioEffect();

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("AudioEffect", Component)

    // Appended to the audio inputs or outputs, which hold the only reference; null on failure.
    AudioBus* createAudioInputBus(const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
        int32 flags = BusInfo::kDefaultActive);
    AudioBus* createAudioOutputBus(const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
        int32 flags = BusInfo::kDefaultActive);
    // Null when there is no audio bus at index.
    AudioBus* getAudioInputBus(int32 index);
    AudioBus* getAudioOutputBus(int32 index);

    // The n-th audio bus of each direction takes the n-th arrangement given; never refuses.
    tresult setBusArrangements(
        SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    // kResultTrue only for 32-bit samples.
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override { return 0; }
    // kResultFalse, setup kept, when canProcessSampleSize refuses the sample size.
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override { return 0; }

    const ProcessSetup& getProcessSetup() const { return processSetup_; }

protected:
    ProcessSetup processSetup_;
};

} // namespace Kolvarden::Vst
