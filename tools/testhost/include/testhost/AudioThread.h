#pragma once
// Runs a plug-in's process calls block after block on a thread of its own, as a host's audio
// thread does, with a running process context.

#include <functional>
#include <vector>

#include "sdk/vst/IAudioProcessor.h"
#include "testhost/ProcessData.h"

namespace qb::testhost {

struct ProcessPlan {
    Kolvarden::Vst::ProcessSetup setup { Kolvarden::Vst::kRealtime, Kolvarden::Vst::kSample32, 512, 44100.0 };
    std::vector<Kolvarden::int32> inputChannels { 2 }; // per input bus
    std::vector<Kolvarden::int32> outputChannels { 2 }; // per output bus
    Kolvarden::int32 blocks = 100;
    Kolvarden::int32 blockSize = 512; // at most setup.maxSamplesPerBlock
    // Called on the audio thread before each block: fill inputs, add parameter changes and
    // events. Return the block's sample count (0 makes a flush call), or blockSize.
    std::function<Kolvarden::int32(
        Kolvarden::int32 block, AudioBuffers& in, ParameterChanges& changes, EventList& events)>
        before;
    // Called on the audio thread after each block with what the plug-in produced.
    std::function<void(
        Kolvarden::int32 block, Kolvarden::int32 samples, AudioBuffers& out, ParameterChanges& outChanges)>
        after;
};

struct ProcessReport {
    Kolvarden::int32 blocks = 0; // process calls made
    Kolvarden::int32 failures = 0; // calls that did not answer kResultOk
    Kolvarden::tresult firstFailure = Kolvarden::kResultOk;
    Kolvarden::int64 samples = 0; // samples processed
    float peak = 0.0f; // largest absolute output sample
};

// Runs the plan on a new thread and joins it; where no thread can be started, on the calling
// thread (stderr says so). The processor must be set up, active and processing.
ProcessReport runOnAudioThread(Kolvarden::Vst::IAudioProcessor* processor, const ProcessPlan& plan);

} // namespace qb::testhost
