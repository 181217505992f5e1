/*
 * Base for audio processors: it keeps audio input and output buses, sets and reports their speaker
 * arrangements, and stores the processing setup. Rendering is left to derived classes, as process
 * and setProcessing only report that they are not implemented.
 */
#include "sdk/vst/AudioEffect.h"

#include <cstring>

namespace Kolvarden::Vst {

namespace {

// Null when there is no bus at the index or the bus is of another kind, so the cast is made only
// after the check.
AudioBus* audioBusAt(BusList* list, int32 index)
{
    Bus* bus = list->busAt(index);
    return bus && bus->isKindOf("Vst::AudioBus") ? static_cast<AudioBus*>(bus) : nullptr;
}

void arrange(BusList* list, const SpeakerArrangement* arrangements, int32 count)
{
    int32 n = 0;
    for (auto* node = list->head(); node; node = node->next) {
        Bus* bus = node->element.get();
        if (!bus || !bus->isKindOf("Vst::AudioBus"))
            continue;
        if (n < count && arrangements)
            static_cast<AudioBus*>(bus)->setArrangement(arrangements[n]);
        // Counts audio buses only, so other kinds in the list use up no arrangement. With one
        // arrangement and two audio buses, the first changes and the second keeps its own.
        ++n;
    }
}

} // namespace

// Defaults that hold until setupProcessing accepts another setup.
AudioEffect::AudioEffect()
    : processSetup_ { kRealtime, kSample32, 1024, 44100.0 }
{
}

tresult AudioEffect::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // Its own interface is tried first; all others are left to Component.
    if (queryAs<IAudioProcessor>(this, iid, obj))
        return kResultOk;
    return Component::queryInterface(iid, obj);
}

AudioBus* AudioEffect::createAudioInputBus(
    const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    return static_cast<AudioBus*>(audioInputs_->append(new AudioBus(name, busType, flags, arr)));
}

AudioBus* AudioEffect::createAudioOutputBus(
    const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    return static_cast<AudioBus*>(audioOutputs_->append(new AudioBus(name, busType, flags, arr)));
}

AudioBus* AudioEffect::getAudioInputBus(int32 index)
{
    return audioBusAt(audioInputs_, index);
}
AudioBus* AudioEffect::getAudioOutputBus(int32 index)
{
    return audioBusAt(audioOutputs_, index);
}

tresult AudioEffect::setBusArrangements(
    SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts)
{
    arrange(audioInputs_, inputs, numIns);
    arrange(audioOutputs_, outputs, numOuts);
    return kResultOk;
}

tresult AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    // Any direction other than kInput reads the outputs. On failure arr is left unchanged.
    AudioBus* bus = audioBusAt(dir == kInput ? audioInputs_ : audioOutputs_, index);
    if (!bus)
        return kResultFalse;
    arr = bus->getArrangement();
    return kResultOk;
}

tresult AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult AudioEffect::setupProcessing(ProcessSetup& setup)
{
    // A refused sample size leaves the previous setup in force.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    std::memcpy(&processSetup_, &setup, sizeof processSetup_);
    return kResultOk;
}

tresult AudioEffect::setProcessing(TBool)
{
    return kNotImplemented;
}
tresult AudioEffect::process(ProcessData&)
{
    return kNotImplemented;
}

} // namespace Kolvarden::Vst
