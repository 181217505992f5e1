/*
 * Drives an audio processor through a plan's blocks on a thread made for the run and reports what
 * happened. The calling thread prepares the buffers, change lists and event lists, starts the
 * thread and waits for it, so the two never work on them at once. For each block the plan's before
 * hook can fill the input, the processor runs, and the after hook sees the output; both hooks run
 * on the thread that does the processing.
 */
#include "testhost/AudioThread.h"

#include "osal/StartThread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

ProcessReport runOnAudioThread(IAudioProcessor* processor, const ProcessPlan& plan)
{
    ProcessReport report;
    if (!processor) {
        report.failures = 1;
        report.firstFailure = kInvalidArgument;
        return report;
    }
    // Covers both sizes, since a before hook may ask for more than blockSize.
    int32 maxSamples = std::max(plan.blockSize, plan.setup.maxSamplesPerBlock);
    // Everything the audio thread touches is made here, before it starts.
    AudioBuffers inputs(plan.inputChannels, maxSamples);
    AudioBuffers outputs(plan.outputChannels, maxSamples);
    auto* inChanges = new ParameterChanges;
    auto* outChanges = new ParameterChanges;
    auto* inEvents = new EventList;
    auto* outEvents = new EventList;
    ProcessContext context {};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid
        | ProcessContext::kContTimeValid;
    context.sampleRate = plan.setup.sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    const auto play = [&] {
        for (int32 block = 0; block < plan.blocks; ++block) {
            inChanges->clear();
            outChanges->clear();
            inEvents->clear();
            outEvents->clear();
            inputs.fill(0.0f, maxSamples);
            outputs.fill(0.0f, maxSamples);
            int32 samples = plan.blockSize;
            // Without the hook a block is blockSize frames of silence. Its answer is clamped: 600
            // with room for 512 gives 512, and 0 still calls process.
            if (plan.before)
                samples = std::clamp(plan.before(block, inputs, *inChanges, *inEvents), 0, maxSamples);
            ProcessData data {};
            data.processMode = plan.setup.processMode;
            data.symbolicSampleSize = plan.setup.symbolicSampleSize;
            data.numSamples = samples;
            data.numInputs = inputs.busCount();
            data.numOutputs = outputs.busCount();
            data.inputs = inputs.buses();
            data.outputs = outputs.buses();
            data.inputParameterChanges = inChanges;
            data.outputParameterChanges = outChanges;
            data.inputEvents = inEvents;
            data.outputEvents = outEvents;
            data.processContext = &context;
            tresult r = processor->process(data);
            ++report.blocks;
            // A failure does not stop the run; the post-increment lets only the first one's code
            // stick.
            if (r != kResultOk && report.failures++ == 0)
                report.firstFailure = r;
            for (int32 b = 0; b < outputs.busCount(); ++b)
                for (int32 c = 0; c < outputs.channels(b); ++c)
                    for (int32 i = 0; i < samples; ++i)
                        report.peak = std::max(report.peak, std::fabs(outputs.channel(b, c)[i]));
            if (plan.after)
                plan.after(block, samples, outputs, *outChanges);
            report.samples += samples;
            // Moves on by the frames processed, which can differ from blockSize.
            context.projectTimeSamples += samples;
            context.continousTimeSamples += samples;
        }
    };
    std::thread audio;
    if (const int error = qb::osal::startThread(audio, play); error != 0) {
        // The work is done all the same, where a host without a thread of its own to give does it.
        std::fprintf(stderr, "qb318: %s; processing on the calling thread\n",
            qb::osal::threadStartFailure("the audio", error).c_str());
        play();
    } else {
        audio.join();
    }
    // Only now: until play has returned, process is handed these pointers.
    inChanges->release();
    outChanges->release();
    inEvents->release();
    outEvents->release();
    return report;
}

} // namespace qb::testhost
