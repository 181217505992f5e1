/*
 * Lays out the records that a host and a plug-in share in memory, and the interface that takes
 * them. A ProcessSetup goes in through setupProcessing before processing starts; each process call
 * then gets one ProcessData, whose pointers lead to the bus buffers, parameter changes, events and
 * timing of that block. Both sides read these records by offset, so the static asserts stop the
 * build when a checked size or offset changes.
 */
#pragma once
// Processing set-up and the process call, with the records the host passes.

#include <cstddef>

#include "sdk/vst/IEventList.h"
#include "sdk/vst/IParameterChanges.h"

namespace Kolvarden::Vst {

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
    int32 numChannels;
    // With both channels of a stereo bus silent this is 1 + 2 = 3.
    uint64 silenceFlags; // bit n: channel n is silent
    // The symbolicSampleSize of the call tells which member is valid; the other would read the
    // samples at the wrong width.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24);

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // Bits combine in state, and a Valid bit must be set before its field is used: 1026 is
    // kPlaying (2) plus kTempoValid (1024), so tempo may be read but the time signature may not.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kTimeSigValid = 1 << 13,
        kContTimeValid = 1 << 17,
    };
    uint32 state;
    SampleRate sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(
    offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples; // 0: a flush call carrying only parameter changes
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
// Five int32 fields fill 20 bytes and 4 bytes of padding follow, so inputs starts at 24; seven
// 8-byte pointers then end at 80. With 4-byte pointers this assert fails.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24);

class IAudioProcessor : public FUnknown {
public:
    QB_TABLE_IID(IAudioProcessor);
    virtual tresult setBusArrangements(
        SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts)
        = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // [audio-thread]
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
};

} // namespace Kolvarden::Vst
