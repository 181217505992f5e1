// The channel strip's block process per frame (one sample on every channel), for the
// stereo and mono cores at 44.1, 48, 96 and 192 kHz, blocks of 32, 256 (the peers') and 512 frames, in
// steady state and with parameters changing before every block (section redesigns and
// crossfades). Counters: time_per_frame (seconds, "125n" is 125 ns), and x_realtime (seconds of audio per
// second of one core; the target is 50 or more). Arguments: sample rate, block frames, stereo (1) or mono
// (0), changing (1) or steady (0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"

namespace {

using namespace qb::chstrip;

void BM_ChStripProcess(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const auto frames = int32_t(state.range(1));
    const bool stereo = state.range(2) != 0;
    const bool changing = state.range(3) != 0;

    Channel_Strip core(nullptr, !stereo);
    core.setSampleRate(rate);
    const float* init = programDescriptors()->values;
    for (int32_t i = 0; i < kParamCount; ++i) {
        core.setParameter(i, init[i]);
    }
    core.setParameter(kHighG, 230);
    core.setParameter(kLowG, 150);
    core.setParameter(kMidG, 220);

    // A second of noisy music-like input, fed block by block.
    const auto samples = static_cast<size_t>(rate);
    std::vector<float> left(samples), right(samples);
    uint32_t seed = 12345;
    for (size_t i = 0; i < left.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double n = double(seed >> 8) / double(1u << 24) - 0.5;
        left[i] = float(0.5 * std::sin(2.0 * 3.14159265358979 * 220.0 * double(i) / rate) + 0.2 * n);
        right[i] = float(0.4 * std::sin(2.0 * 3.14159265358979 * 330.0 * double(i) / rate) - 0.2 * n);
    }
    std::vector<float> outL(static_cast<size_t>(frames)), outR(static_cast<size_t>(frames));
    float* out[] = { outL.data(), outR.data() };

    size_t position = 0;
    int32_t turn = 0;
    for (auto _ : state) {
        if (position + size_t(frames) > left.size()) {
            position = 0;
        }
        float* in[] = { left.data() + position, right.data() + position };
        if (changing) {
            // A morph-like sweep: frequencies, gains, Q and the compressor move every block.
            ++turn;
            core.setParameter(kMidF, float(4 + turn % 121));
            core.setParameter(kMidG, float(turn * 7 % 361));
            core.setParameter(kMidQ, float(turn % 61));
            core.setParameter(kLowG, float(turn * 3 % 361));
            core.setParameter(kHighF, float(60 + turn % 65));
            core.setParameter(kSideChainF, float(4 + turn * 5 % 121));
            core.setParameter(kDrive, float(turn % 201));
            core.setParameter(kAttack, float(57 + turn % 227));
        }
        core.processBlock(in, out, frames, stereo ? 1 : 0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        position += size_t(frames);
    }
    const double total = double(state.iterations()) * double(frames);
    // Seconds per frame, shown with its SI prefix ("125n" = 125 ns per frame).
    state.counters["time_per_frame"]
        = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(total / rate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(total));
}

void arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "block", "stereo", "changing" });
    for (const int64_t rate : { 44100, 48000, 96000, 192000 }) {
        for (const int64_t block : { 32, 256, 512 }) {
            for (const int64_t stereo : { 1, 0 }) {
                for (const int64_t changing : { 0, 1 }) {
                    b->Args({ rate, block, stereo, changing });
                }
            }
        }
    }
}
BENCHMARK(BM_ChStripProcess)->Apply(arguments);

} // namespace

BENCHMARK_MAIN();
