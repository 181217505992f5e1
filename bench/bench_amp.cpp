// The amp engines on the audio path, per engine at 44.1, 48, 88.2 and 96 kHz in blocks of
// 32 (a low-latency host), 128 and 256 (the peers') frames: settled, under continuous
// automation (the smoothers gliding every block) and on silent input (the silent path, and
// silence through the model), each reporting ns per frame, times real time and the worst
// block against its deadline (wall time per block), and cpu_ns_per_frame (the thread's CPU
// time, what the peers' figures give). The coefficient redesign of a parameter change runs
// on the parameter thread and is measured apart. Target: at least 50 times real time per
// instance.
//
// Each engine has a model entry below (its program, the controls a host automates and the
// range of each control a change redesigns) and one line in the registration at the end.
#include <benchmark/benchmark.h>

#include "bench/ThreadCpu.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "ampsim/AmpDesigns.h"
#include "ampsim/Rand15.h"
#include "ampsim/VstTKHeritageClean.h"
#include "ampsim/VstTKHeritageCrunch.h"
#include "ampsim/VstTKHeritageDrive.h"
#include "ampsim/VstTKHeritageLead.h"

namespace {

using namespace qb::ampsim;
using Clock = std::chrono::steady_clock;

struct LeadBench {
    using Engine = VstTKHeritageLead;
    static constexpr int32_t kProgram[] = { 0, 100, 49, 30, 80, 66, 29, 42 };
    // Knobs a host automates: GAIN, MASTER, TREBLE, MIDDLE, BASS, PRESENCE, OUTPUT.
    static constexpr int32_t kAutomated[] = { 1, 2, 3, 4, 5, 6, 7 };
    // The largest value of each control a change redesigns (TYPE .. cabinet variant).
    static constexpr int32_t kControlMax[] = { 1, 100, 100, 100, 100, 100, 100, 127, 10, 127, 1 };
};

struct CrunchBench {
    using Engine = VstTKHeritageCrunch;
    static constexpr int32_t kProgram[] = { 1, 46, 53, 70, 47, 28, 47 };
    // GAIN, TREBLE, MIDDLE, BASS, PRESENCE, OUTPUT.
    static constexpr int32_t kAutomated[] = { 1, 2, 3, 4, 5, 6 };
    static constexpr int32_t kControlMax[] = { 1, 100, 100, 100, 100, 100, 127, 10, 127, 1 };
};

struct CleanBench {
    using Engine = VstTKHeritageClean;
    // The factory program has the chorus off; the benchmark runs the vibrato, whose tap
    // moves, with some distortion.
    static constexpr int32_t kProgram[] = { 19, 30, 40, 50, 61, 30, 64, 50, 2, 50, 50 };
    // VOLUME, DISTORTION, TREBLE, MIDDLE, BASS, PRESENCE, OUTPUT, BLEND, SPEED, DEPTH.
    static constexpr int32_t kAutomated[] = { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10 };
    static constexpr int32_t kControlMax[]
        = { 100, 100, 100, 100, 100, 100, 127, 100, 2, 100, 100, 11, 127, 1 };
};

struct DriveBench {
    using Engine = VstTKHeritageDrive;
    static constexpr int32_t kProgram[] = { 3, 75, 40, 80, 50, 40, 90, 43 };
    // GAIN, MASTER, TREBLE, MIDDLE, BASS, PRESENCE, OUTPUT.
    static constexpr int32_t kAutomated[] = { 1, 2, 3, 4, 5, 6, 7 };
    static constexpr int32_t kControlMax[] = { 5, 100, 100, 100, 100, 100, 100, 127, 10, 127, 1 };
};

template <class Model> std::unique_ptr<typename Model::Engine> makeEngine(double rate)
{
    auto engine = std::make_unique<typename Model::Engine>();
    for (int32_t i = 0; i < int32_t(std::size(Model::kProgram)); ++i)
        engine->setParameter(i, Model::kProgram[i]);
    engine->setSampleRate(rate);
    return engine;
}

// A second of a played note (two partials and some noise) per channel, looped.
struct Input {
    explicit Input(double rate)
        : left(size_t(rate))
        , right(size_t(rate))
    {
        uint32_t seed = 1;
        for (size_t i = 0; i < left.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double hiss = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.02;
            const double t = double(i) / rate;
            left[i] = float(0.3 * std::sin(2 * std::numbers::pi * 110 * t) + hiss);
            right[i] = float(0.25 * std::sin(2 * std::numbers::pi * 164.8 * t) - hiss);
        }
    }
    std::vector<float> left, right;
};

enum class Scenario { kSettled, kAutomation, kSilentPath, kSilenceThroughModel };

// Times each block alone (manual time), so the worst block stands beside the mean.
template <class Model, Scenario S> void BM_AmpEngine(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const auto block = int32_t(state.range(1));
    auto engine = makeEngine<Model>(rate);
    const Input input(rate);
    const bool silent = S == Scenario::kSilentPath || S == Scenario::kSilenceThroughModel;
    std::vector<float> left(block), right(block);
    float* channels[2] = { left.data(), right.data() };
    size_t at = 0;
    uint32_t step = 0;
    double worst = 0.0, total = 0.0, cpu = 0.0;
    int64_t blocks = 0;
    for (auto _ : state) {
        if (silent) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
        } else {
            if (at + block > input.left.size())
                at = 0;
            std::copy_n(input.left.begin() + ptrdiff_t(at), block, left.begin());
            std::copy_n(input.right.begin() + ptrdiff_t(at), block, right.begin());
            at += block;
        }
        if constexpr (S == Scenario::kAutomation) {
            // A new value every block keeps the smoothers gliding; the redesign itself
            // belongs to the parameter thread and is outside the timed block.
            ++step;
            const int32_t index = Model::kAutomated[step % std::size(Model::kAutomated)];
            engine->setParameter(index, int32_t(20 + (step * 37) % 61));
            engine->startSmoothing(true);
        }
        const double cpuStart = qb::bench::threadCpuSeconds();
        const auto start = Clock::now();
        if constexpr (S == Scenario::kSilentPath)
            engine->processBypass(channels, channels, block, 1);
        else
            engine->process(channels, channels, block, 1);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += qb::bench::threadCpuSeconds() - cpuStart;
        benchmark::DoNotOptimize(left.data());
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        total += seconds;
        ++blocks;
    }
    const double frames = double(blocks) * block;
    const double deadline = block / rate;
    state.SetItemsProcessed(int64_t(frames));
    state.counters["ns_per_frame"] = total / frames * 1e9;
    state.counters["cpu_ns_per_frame"] = cpu / frames * 1e9;
    state.counters["x_realtime"] = frames / rate / total;
    state.counters["worst_block_us"] = worst * 1e6;
    state.counters["deadline_us"] = deadline * 1e6;
    state.counters["worst_of_deadline"] = worst / deadline;
}

// One parameter change's coefficient redesign, per control: the time column is the time of
// one change (target well under 20 us).
template <class Model> void BM_AmpRedesign(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const int32_t index = int32_t(state.range(1));
    auto engine = makeEngine<Model>(rate);
    int32_t step = 0;
    for (auto _ : state) {
        step += 7;
        engine->setParameter(index, step % (Model::kControlMax[index] + 1));
        benchmark::ClobberMemory();
    }
}

// The dither source: the engines' own generator against the C runtime's shared one.
void BM_DitherRand15(benchmark::State& state)
{
    Rand15 r;
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            sum += ditherFromDraw(r.next());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_DitherRand15);

void BM_DitherCRand(benchmark::State& state)
{
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            sum += ditherFromDraw(std::rand() & 0x7FFF);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_DitherCRand);

void rates(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "block" });
    for (const int64_t rate : { 44100, 48000, 88200, 96000 })
        for (const int64_t block : { 32, 128, 256 })
            b->Args({ rate, block });
    b->UseManualTime();
}

// Every control a host or the rate change redesigns, at a rate with and without the 2x
// tone stage.
template <class Model> void redesigns(benchmark::internal::Benchmark* b)
{
    for (const int64_t rate : { 48000, 96000 }) {
        for (int64_t control = 0; control < int64_t(std::size(Model::kControlMax)); ++control)
            b->Args({ rate, control });
    }
}

#define QB_AMP_BENCH(Model, name)                                                                            \
    BENCHMARK(BM_AmpEngine<Model, Scenario::kSettled>)->Name(name "/settled")->Apply(rates);                 \
    BENCHMARK(BM_AmpEngine<Model, Scenario::kAutomation>)->Name(name "/automation")->Apply(rates);           \
    BENCHMARK(BM_AmpEngine<Model, Scenario::kSilentPath>)->Name(name "/silent_path")->Apply(rates);          \
    BENCHMARK(BM_AmpEngine<Model, Scenario::kSilenceThroughModel>)                                           \
        ->Name(name "/silence_model")                                                                        \
        ->Apply(rates);                                                                                      \
    BENCHMARK(BM_AmpRedesign<Model>)->Name(name "/redesign")->Apply(redesigns<Model>)

QB_AMP_BENCH(LeadBench, "lead");
QB_AMP_BENCH(CrunchBench, "crunch");
QB_AMP_BENCH(CleanBench, "clean");
QB_AMP_BENCH(DriveBench, "drive");

} // namespace
BENCHMARK_MAIN();
