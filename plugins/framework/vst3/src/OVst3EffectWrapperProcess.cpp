// The audio-thread side of the component adapter: one process call.

#include <algorithm>

#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OProcessRecord.h"
#include "framework/OVuBuffer.h"
#include "framework/vst3/OVst3EffectWrapper.h"

namespace Kolvarden::Vst {

namespace {

// Channel nibbles are zero: midiEvent gets these status bytes as they stand, and an event's
// channel is not passed on.
constexpr int32 kMidiControlChange = 0xB0;
constexpr int32 kMidiPitchBend = 0xE0;
constexpr int32 kMidiNoteOn = 0x90;
constexpr int32 kMidiNoteOff = 0x80;
// Bits of the host's state word that reach TimeInfo::flags. Bit 0, bits 4 to 7 and everything from
// bit 16 up are dropped.
constexpr uint32 kTimeInfoFlagMask = 0xFF0E;

// A host value taken into 0..1 (NaN as 0), so that scaling it is always defined.
double unitValue(double value)
{
    // NaN fails the first comparison and so lands on the final 0.0. A plain std::clamp would let
    // it through, and casting NaN to an integer is undefined.
    return value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0;
}

} // namespace

// Takes in parameter changes, events and the time context before the effect runs, so that the
// effect knows them for this block, and writes the meters afterwards.
tresult OVst3EffectWrapper::process(ProcessData& data)
{
    // The first block after an offline one still counts as offline. Blocks sent as offline,
    // realtime, realtime reach the effect as offline, offline, realtime: the second sees
    // lastProcessMode_ and sets the latch again, then clears it at its end.
    if (lastProcessMode_ == kOffline || data.processMode == kOffline)
        offlineLatch_ = true;
    if (changes_ != nullptr) {
        // Emptied first, or the last block's changes would be applied again. Without a list the
        // host's queues are not read at all, and that includes the controller and pitch bend ids.
        changes_->clear();
        readInputParameterChanges(data.inputParameterChanges, *changes_);
    }
    // Read ahead of the bus check, so a call without buses still delivers its notes and time.
    readInputEvents(data.inputEvents);
    readProcessContext(data.processContext);
    // Without input or effect nothing is processed, but the outputs still must not play what
    // they held.
    if (data.numInputs == 0 || data.numOutputs == 0) {
        // This return skips the meters and the mode update, so lastProcessMode_ keeps the mode of
        // the last call that had buses.
        clearOutputs(data);
        return kResultOk;
    }

    AudioBusBuffers* in = data.inputs;
    AudioBusBuffers* out = data.outputs;
    OEffect* effect = getEffect();
    if (in == nullptr || out == nullptr || effect == nullptr)
        clearOutputs(data);
    else if (data.numSamples > 0) {
        // A call with buses but no samples leaves out this branch, yet still writes meters and
        // updates the mode.
        OProcessRecord record;
        record.mode = offlineLatch_ ? kOffline : data.processMode;
        record.sampleSize = data.symbolicSampleSize;
        record.inputs = in[0].channelBuffers32;
        record.outputs = out[0].channelBuffers32;
        record.inputChannels = in[0].numChannels;
        record.outputChannels = out[0].numChannels;
        record.frames = data.numSamples;
        record.silenceFlags = in[0].silenceFlags;
        // Only a second input bus that is also the last one serves as side chain; with one bus, or
        // three, the record's side chain fields keep their initial values.
        if (data.numInputs == 2) {
            record.sideChainInputs = in[1].channelBuffers32;
            record.sideChainChannels = in[1].numChannels;
            AudioBus* sideChain = getAudioInputBus(1);
            record.sideChainActive = sideChain != nullptr && sideChain->isActive();
        }
        record.parameterChanges = changes_;
        effect->processBegin();
        effect->process(record);
        effect->processEnd(record);
        // The field goes in holding the input bus's flags and comes out as the output bus's, so an
        // effect that leaves it alone passes the input's silence on.
        out[0].silenceFlags = record.silenceFlags;
    }
    writeOutputParameterChanges(data.outputParameterChanges);
    if (data.processMode != kOffline)
        offlineLatch_ = false;
    lastProcessMode_ = data.processMode;
    return kResultOk;
}

// Zeroes the channels of each output bus and marks them silent. With no bus array or no samples it
// leaves the flags alone too.
void OVst3EffectWrapper::clearOutputs(ProcessData& data)
{
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    const auto frames = size_t(data.numSamples);
    for (int32 b = 0; b < data.numOutputs; ++b) {
        AudioBusBuffers& bus = data.outputs[b];
        for (int32 c = 0; c < bus.numChannels; ++c) {
            // The sample size picks the pointer array and the width of the zeros; null arrays and
            // null channels are skipped.
            if (data.symbolicSampleSize == kSample64) {
                if (bus.channelBuffers64 != nullptr && bus.channelBuffers64[c] != nullptr)
                    std::fill_n(bus.channelBuffers64[c], frames, 0.0);
            } else if (bus.channelBuffers32 != nullptr && bus.channelBuffers32[c] != nullptr) {
                std::fill_n(bus.channelBuffers32[c], frames, 0.0f);
            }
        }
        // One bit per channel: 2 channels give (1 << 2) - 1 = 3. From 64 channels on all bits are
        // set directly, because shifting a 64-bit value by 64 is undefined; a negative count gives
        // 0.
        bus.silenceFlags
            = bus.numChannels >= 64 ? ~uint64(0) : (uint64(1) << std::max(bus.numChannels, 0)) - 1;
    }
}

// Sorts each point by its id: plain parameters are collected in the list for the effect's process
// call, while controllers and pitch bend go to midiEvent at once. Ids outside these ranges are
// ignored.
void OVst3EffectWrapper::readInputParameterChanges(IParameterChanges* changes, ParamChangeList& list)
{
    if (changes == nullptr)
        return;
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr)
            continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            // A point that can't be read is skipped alone; the rest of its queue still counts.
            if (queue->getPoint(p, offset, value) != kResultOk)
                continue;
            OEffect* effect = getEffect();
            if (id < kMeterParamIdBase) {
                updateBypass(int32(id));
                list.addEntry(offset, int32(id), float(value));
            } else if (id >= kMidiParamIdBase && id < kMidiIgnoredParamId) {
                // The controller number is the distance from the base id. The value is cut, not
                // rounded: 0.5 gives 63, and only 1.0 gives 127.
                if (effect != nullptr)
                    effect->midiEvent(kMidiControlChange, int32(id - kMidiParamIdBase),
                        int32(unitValue(value) * 127.0), offset);
            } else if (id == kMidiPitchBendParamId) {
                // A 14-bit value sent as two 7-bit halves, low half first: 0.5 gives 8191, which
                // is sent as 127 and 63.
                const int32 v = int32(unitValue(value) * 16383.0);
                if (effect != nullptr)
                    effect->midiEvent(kMidiPitchBend, v & 0x7F, (v >> 7) & 0x7F, offset);
            }
        }
    }
}

// Passes on note-on and note-off events and ignores other types. They go out after all parameter
// points, not merged by time, so the sample offset alone tells the effect where each belongs in
// the block.
void OVst3EffectWrapper::readInputEvents(IEventList* events)
{
    OEffect* effect = getEffect();
    if (events == nullptr || effect == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e {};
        if (events->getEvent(i, e) != kResultOk)
            continue;
        if (e.type == Event::kNoteOnEvent)
            effect->midiEvent(
                kMidiNoteOn, e.noteOn.pitch, int32(unitValue(e.noteOn.velocity) * 127.0), e.sampleOffset);
        else if (e.type == Event::kNoteOffEvent)
            effect->midiEvent(
                kMidiNoteOff, e.noteOff.pitch, int32(unitValue(e.noteOff.velocity) * 127.0), e.sampleOffset);
    }
}

void OVst3EffectWrapper::readProcessContext(ProcessContext* context)
{
    // Starts zeroed and is stored even without a context, so that readers don't keep seeing an old
    // position.
    TimeInfo info {};
    if (context != nullptr) {
        info.samplePosition = double(context->projectTimeSamples);
        info.sampleRate = context->sampleRate;
        info.systemTime = double(context->systemTime);
        info.musicalPosition = context->projectTimeMusic;
        info.tempo = context->tempo;
        info.barStart = context->barPositionMusic;
        info.cycleStart = context->cycleStartMusic;
        info.cycleEnd = context->cycleEndMusic;
        info.timeSigNumerator = context->timeSigNumerator;
        info.timeSigDenominator = context->timeSigDenominator;
        info.smpteOffset = context->smpteOffsetSubframes;
        info.smpteFrameRate = int32(context->frameRate.framesPerSecond);
        info.samplesToNextClock = context->samplesToNextClock;
        info.flags = int32(context->state & kTimeInfoFlagMask);
    }
    // Never waits: while a reader holds the record, this block's update is skipped.
    if (timeInfoLock_.try_lock()) {
        timeInfo_ = info;
        timeInfoLock_.unlock();
    }
}

// Reports each meter as a single point at offset 0, one value per block.
void OVst3EffectWrapper::writeOutputParameterChanges(IParameterChanges* changes)
{
    OEffect* effect = getEffect();
    if (changes == nullptr || effect == nullptr)
        return;
    OVuBuffer* meters = nullptr;
    // Property 3 hands out the effect's meter buffer; without one there is nothing to report.
    if (!effect->getProperty(3, &meters) || meters == nullptr)
        return;
    const int32 count = meters->getCount();
    for (int32 i = 0; i < count; ++i) {
        int32 index = 0;
        // The same id that WQZDQMeterParameter gives the meter with this index.
        IParamValueQueue* queue = changes->addParameterData(kMeterParamIdBase + ParamID(i), index);
        if (queue == nullptr)
            continue;
        int32 point = 0;
        queue->addPoint(0, meters->getValue(i), point);
    }
}

} // namespace Kolvarden::Vst
