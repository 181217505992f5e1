#pragma once
// An effect's component as a host drives it: the framework's generic component over the
// effect the bench links, blocks of the host's size on one thread, pink noise at -12 dBFS
// with a stretch of silence (the peers' input), and optionally every listed parameter moving
// every block as a host's automation lane moves it. The blocks run in offline mode, where the
// component takes the parameter points on the audio thread itself (in real time they come
// through the controller). Counters: time_per_frame (thread CPU
// time, "125n" is 125 ns), x_realtime and ref_us (the reference kernel beside the reading).
// Arguments: sample rate, block frames, automated (1) or settled (0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "bench/ReferenceKernel.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/IAudioProcessor.h"
#include "testhost/HostedEffect.h"
#include "testhost/ProcessData.h"

namespace qb::bench {

// A second per channel: 0.933 s of pink noise (a fixed seed, peak -12 dBFS) and 0.067 s of
// digital silence, the share of silence in the peers' 60 s file.
inline std::vector<float> peerInput(double rate, uint32_t seed)
{
    std::vector<float> out(static_cast<size_t>(rate));
    const size_t noise = size_t(rate * 56.0 / 60.0);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, peak = 0.0;
    std::vector<double> pink(noise);
    for (double& p : pink) {
        seed = seed * 1664525u + 1013904223u;
        const double white = double(seed >> 8) / double(1u << 23) - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        p = b0 + b1 + b2 + white * 0.1848;
        peak = std::max(peak, std::fabs(p));
    }
    for (size_t i = 0; i < noise; ++i)
        out[i] = float(pink[i] * 0.251188643 / peak);
    return out;
}

struct ComponentRun {
    Kolvarden::int32 channels = 2; // per bus, in and out
    // Normalized values handed over in the first block.
    std::vector<std::pair<Kolvarden::int32, double>> settings;
    // Parameters that move every block under automation, each on a slow sweep of its own.
    std::vector<Kolvarden::int32> automated;
};

inline void runComponent(benchmark::State& state, const ComponentRun& run)
{
    using namespace Kolvarden;
    using namespace Kolvarden::Vst;
    const double rate = double(state.range(0));
    const auto frames = int32(state.range(1));
    const bool automation = state.range(2) != 0;

    qb::testhost::HostedEffect effect;
    IAudioProcessor* raw = nullptr;
    if (effect.component() == nullptr
        || effect.component()->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&raw))
            != kResultOk) {
        state.SkipWithError("the component did not start");
        return;
    }
    const IPtr<IAudioProcessor> processor(raw, false);
    SpeakerArrangement arrangement = run.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    processor->setBusArrangements(&arrangement, 1, &arrangement, 1);
    ProcessSetup setup { kOffline, kSample32, frames, rate };
    processor->setupProcessing(setup);
    effect.component()->setActive(true);
    processor->setProcessing(true);

    const std::vector<float> left = peerInput(rate, 1), right = peerInput(rate, 2);
    qb::testhost::AudioBuffers in({ run.channels }, frames), out({ run.channels }, frames);
    auto changes = IPtr<qb::testhost::ParameterChanges>::adopt(new qb::testhost::ParameterChanges);
    ProcessData data {};
    data.processMode = kOffline;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = in.buses();
    data.outputs = out.buses();
    data.inputParameterChanges = changes.get();

    // The automation lanes, worked out ahead: sweeps of a few seconds, each parameter a little
    // ahead of the one before, looped after kLaneBlocks blocks.
    constexpr int64_t kLaneBlocks = 4096;
    const size_t lanes = run.automated.size();
    std::vector<double> lane(size_t(kLaneBlocks) * lanes);
    for (int64_t b = 0; b < kLaneBlocks; ++b) {
        const double t = double(b) * frames / rate;
        for (size_t p = 0; p < lanes; ++p)
            lane[size_t(b) * lanes + p]
                = 0.5 + 0.45 * std::sin(2.0 * std::numbers::pi * (0.3 * t + 0.13 * double(p)));
    }

    const ReferenceBeside reference;
    size_t position = 0;
    int64_t block = 0;
    for (auto _ : state) {
        if (position + size_t(frames) > left.size())
            position = 0;
        std::copy_n(left.begin() + ptrdiff_t(position), frames, in.channel(0, 0));
        if (run.channels == 2)
            std::copy_n(right.begin() + ptrdiff_t(position), frames, in.channel(0, 1));
        position += size_t(frames);
        changes->clear();
        if (block == 0) {
            for (const auto& [id, value] : run.settings)
                changes->add(ParamID(id), 0, value);
        } else if (automation) {
            const double* values = &lane[size_t(block % kLaneBlocks) * lanes];
            for (size_t p = 0; p < lanes; ++p)
                changes->add(ParamID(run.automated[p]), 0, values[p]);
        }
        ++block;
        processor->process(data);
        benchmark::DoNotOptimize(out.channel(0, 0));
    }
    processor->setProcessing(false);
    effect.component()->setActive(false);
    reference.report(state);

    const double total = double(state.iterations()) * double(frames);
    state.counters["time_per_frame"]
        = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(total / rate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(total));
}

// Every rate the effects must run at, the peers' block and the existing sizes, settled and
// automated.
inline void componentArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "block", "automated" });
    for (const int64_t rate : { 44100, 48000, 96000 })
        for (const int64_t block : { 32, 256, 512 })
            for (const int64_t automated : { 0, 1 })
                b->Args({ rate, block, automated });
}

} // namespace qb::bench
