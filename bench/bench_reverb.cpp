// Cost of the reverb core (the emulated reverb program with bypass crossfade and meters).
// Counters: frame is the time per stereo frame of one instance (in ns); x_realtime is how
// many times faster than real time one instance's stream runs (with eight instances, each
// stream's share of the core: divide by eight for all eight together). The target is at
// least 50 x real time per instance at 44.1, 48 and 96 kHz.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include "framework/OWqzFactory.h"
#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/CSReverb.h"
#include "reverb/OSReverbFactory.h"
#include "reverb/ReverbBuild.h"
#include "reverb/ReverbParameters.h"

// The framework asks every binary for its module factory; the benchmarks build cores
// directly.
OWqzFactory* newPluginFactory()
{
    return new qb::reverb::OSReverbFactory(qb::reverb::reverbBuild(qb::reverb::ReverbType::kHall));
}

namespace {

using namespace qb::reverb;

std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = float(int32_t(seed)) / 2147483648.0f * 0.5f;
    }
    return v;
}

// A core of a type at rate with blocks of block frames, playing the type's build preset
// (Large Hall, Warm Room, Plate1), activated as a host activates it unless told not to.
std::unique_ptr<CSReverb> makeCore(double rate, int32_t block, int32_t reverbTime = -1,
    ReverbType type = ReverbType::kHall, bool activate = true)
{
    auto core = std::make_unique<CSReverb>(nullptr, type);
    core->setSampleRate(rate);
    core->setBlockSize(block);
    const ProgramDescriptor& preset = reverbProgramDescriptors()[size_t(reverbBuild(type).initialProgram)];
    for (int32_t i = 0; i < kReverbParameterCount; ++i)
        core->setParameter(i, preset.values[i]);
    if (reverbTime >= 0)
        core->setParameter(kParamReverbTime, float(reverbTime));
    if (activate)
        core->setActive(true);
    return core;
}

// Stereo input and output blocks; the channel pointers refer to the object's own vectors,
// so it stays where it is made.
struct Stereo {
    Stereo(int32_t frames, uint32_t seed)
        : left(noise(size_t(frames), seed))
        , right(noise(size_t(frames), seed + 1))
        , outLeft(size_t(frames))
        , outRight(size_t(frames))
    {
    }
    Stereo(const Stereo&) = delete;
    Stereo& operator=(const Stereo&) = delete;

    std::vector<float> left, right, outLeft, outRight;
    float* inputs[2] = { left.data(), right.data() };
    float* outputs[2] = { outLeft.data(), outRight.data() };
};

void setCounters(benchmark::State& state, int64_t frames, double rate)
{
    const double processed = double(state.iterations()) * double(frames);
    // Seconds per frame, shown with its prefix ("96.5ns").
    state.counters["frame"]
        = benchmark::Counter(processed, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(processed / rate, benchmark::Counter::kIsRate);
}

// Args: rate (Hz), block (frames), instances (processed one block each in turn), type (0
// hall, 1 room, 2 plate).
void BM_ReverbCore(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const int32_t block = int32_t(state.range(1));
    const int32_t instances = int32_t(state.range(2));
    const auto type = ReverbType(state.range(3));
    std::vector<std::unique_ptr<CSReverb>> cores;
    std::vector<std::unique_ptr<Stereo>> buffers;
    for (int32_t i = 0; i < instances; ++i) {
        cores.push_back(makeCore(rate, block, -1, type));
        buffers.push_back(std::make_unique<Stereo>(block, uint32_t(17 + 2 * i)));
    }
    // Past the build-up of the delay lines.
    for (int32_t n = 0; n < int32_t(rate) / block; ++n)
        for (int32_t i = 0; i < instances; ++i)
            cores[size_t(i)]->processBlock(buffers[size_t(i)]->inputs, buffers[size_t(i)]->outputs, block, 1);
    for (auto _ : state) {
        for (int32_t i = 0; i < instances; ++i)
            cores[size_t(i)]->processBlock(buffers[size_t(i)]->inputs, buffers[size_t(i)]->outputs, block, 1);
        benchmark::ClobberMemory();
    }
    setCounters(state, int64_t(block) * instances, rate);
}
// Every type at 48 kHz in blocks of 256 (where the peers are timed), then the hall over rates,
// block sizes and instance counts.
BENCHMARK(BM_ReverbCore)
    ->ArgNames({ "rate", "block", "instances", "type" })
    ->ArgsProduct({ { 48000 }, { 256 }, { 1 }, { 0, 1, 2 } })
    ->ArgsProduct({ { 44100, 48000, 96000 }, { 32, 128, 256, 1024 }, { 1, 8 }, { 0 } })
    ->ArgsProduct({ { 44100, 96000 }, { 256 }, { 1 }, { 1, 2 } });

// The program alone, without the core's crossfade and meters.
void BM_ReverbProgram(benchmark::State& state)
{
    const int32_t rate = int32_t(state.range(0));
    constexpr int32_t kBlock = 128;
    CEmuSReverb emulation;
    CFxSReverb calculator(&emulation, ReverbType::kHall);
    calculator.setSampleRate(rate);
    const ProgramDescriptor& preset = reverbProgramDescriptors()[0];
    for (int32_t i = 0; i < 11; ++i)
        calculator.setValue(i, int32_t(preset.values[i]));
    std::vector<double> in(2 * kBlock), out(2 * kBlock);
    const std::vector<float> source = noise(in.size(), 5);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = source[i];
    for (auto _ : state) {
        emulation.process(in.data(), out.data(), kBlock);
        benchmark::ClobberMemory();
    }
    setCounters(state, kBlock, double(rate));
}
BENCHMARK(BM_ReverbProgram)->ArgName("rate")->Arg(44100)->Arg(48000)->Arg(96000);

// Input kind 0: noise throughout. Kind 1: the silent tail long after a burst, where the
// recursive sections would decay into denormal numbers without the program's noise; the
// two should cost the same. The shortest Reverb Time lets the tail fall fastest.
void BM_ReverbTail(benchmark::State& state)
{
    constexpr double kRate = 48000.0;
    constexpr int32_t kBlock = 256;
    const bool tail = state.range(0) == 1;
    auto core = makeCore(kRate, kBlock, 0);
    Stereo burst(kBlock, 9);
    Stereo silence(kBlock, 9);
    std::fill(silence.left.begin(), silence.left.end(), 0.0f);
    std::fill(silence.right.begin(), silence.right.end(), 0.0f);
    for (int32_t n = 0; n < int32_t(kRate) / 10 / kBlock; ++n)
        core->processBlock(burst.inputs, burst.outputs, kBlock, 1);
    Stereo& input = tail ? silence : burst;
    // Twenty seconds on: a 0.3 s reverb would be thousands of dB down.
    for (int32_t n = 0; n < 20 * int32_t(kRate) / kBlock; ++n)
        core->processBlock(input.inputs, input.outputs, kBlock, 1);
    for (auto _ : state) {
        core->processBlock(input.inputs, input.outputs, kBlock, 1);
        benchmark::ClobberMemory();
    }
    setCounters(state, kBlock, kRate);
}
BENCHMARK(BM_ReverbTail)->ArgName("silent_tail")->Arg(0)->Arg(1);

// Control path: one Room Size step (the whole delay layout) and a rate change (clears the
// delay memory and replays all twelve values). Items are changes.
void BM_ReverbRoomSizeChange(benchmark::State& state)
{
    auto core = makeCore(48000.0, 128);
    int32_t step = 0;
    for (auto _ : state) {
        core->setParameter(kParamRoomSize, float(step));
        step = (step + 1) & 31;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReverbRoomSizeChange);

void BM_ReverbRateChange(benchmark::State& state)
{
    auto core = makeCore(48000.0, 128);
    bool high = false;
    for (auto _ : state) {
        core->setSampleRate(high ? 96000.0 : 48000.0);
        high = !high;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReverbRateChange)->Unit(benchmark::kMicrosecond);

// Resident memory of the process, in KiB.
double residentKib()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Making a core as a host does (the type's preset, rate and block size, then activation), a
// number of instances alive at once, as in a session. Counters: instance is the time per
// instance, activation included (it makes the delay memory resident); idle_kib the resident
// memory each adds when made but not activated (as the device-linked modules leave it),
// active_kib once activated, running_kib after two seconds of noise (all the delay memory:
// nothing is faulted in while processing).
void BM_ReverbInstantiate(benchmark::State& state)
{
    const auto instances = size_t(state.range(0));
    const auto type = ReverbType(state.range(1));
    std::vector<std::unique_ptr<CSReverb>> cores;
    cores.reserve(instances);
    for (auto _ : state) {
        for (size_t i = 0; i < instances; ++i)
            cores.push_back(makeCore(48000.0, 256, -1, type));
        state.PauseTiming();
        cores.clear();
        state.ResumeTiming();
    }
    state.counters["instance"] = benchmark::Counter(double(state.iterations()) * double(instances),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    const double before = residentKib();
    for (size_t i = 0; i < instances; ++i)
        cores.push_back(makeCore(48000.0, 256, -1, type, false));
    const double idle = residentKib();
    for (auto& core : cores)
        core->setActive(true);
    const double active = residentKib();
    Stereo block(256, 3);
    for (int32_t n = 0; n < 2 * 48000 / 256; ++n)
        for (auto& core : cores)
            core->processBlock(block.inputs, block.outputs, 256, 1);
    const double running = residentKib();
    state.counters["idle_kib"] = (idle - before) / double(instances);
    state.counters["active_kib"] = (active - before) / double(instances);
    state.counters["running_kib"] = (running - before) / double(instances);
}
BENCHMARK(BM_ReverbInstantiate)
    ->ArgNames({ "instances", "type" })
    ->ArgsProduct({ { 1, 16 }, { 0, 1, 2 } })
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
