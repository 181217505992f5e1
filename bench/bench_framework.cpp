// Per-sample cost of the shared DSP primitives and per-block cost of the meter and MIDI
// buffers. Items are samples (or messages); compare items per second across machines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/FrameworkGlobals.h"
#include "framework/OEffect.h"
#include "framework/OFilterSection.h"
#include "framework/OLevelDetector.h"
#include "framework/OMidiEvent.h"
#include "framework/OPluginCore.h"
#include "framework/OVuBuffer.h"
#include "framework/ParamChangeList.h"

namespace {

// Pseudo-random samples from a fixed seed, so every run and machine gets the same input. The upper
// 24 bits of the state are scaled to [0, 1) and then to [-1, 1): the first state is 87628868, its
// upper bits are 342300, and the sample is about -0.959.
std::vector<double> noise(size_t n)
{
    std::vector<double> v(n);
    uint32_t s = 12345;
    for (double& x : v) {
        s = s * 1664525u + 1013904223u;
        x = double(s >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
    return v;
}

void BM_ButterworthHighpass(benchmark::State& state)
{
    OFilterSection f;
    f.designButterworthHighpass(int32_t(state.range(0)), 1000.0, 48000.0);
    const std::vector<double> in = noise(512);
    // The filter is designed once and keeps its state from pass to pass, so only the per-sample
    // work is timed.
    for (auto _ : state) {
        double acc = 0.0;
        for (double x : in)
            acc += f.processSample(x);
        // Uses the sum, so that the compiler cannot drop the loop that produced it.
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
// Seven runs, with 2 to 8 as the first design argument.
BENCHMARK(BM_ButterworthHighpass)->DenseRange(2, 8, 1);

void BM_LevelDetector(benchmark::State& state)
{
    OLevelDetector d(48000.0);
    d.setSampleRate(48000.0);
    const std::vector<double> in = noise(512);
    for (auto _ : state) {
        // The window is set again on each pass to the block's length, 512, so its cost is spread
        // over 512 samples.
        d.setWindow(int32_t(in.size()));
        double acc = 0.0;
        for (double x : in)
            acc += d.processSample(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_LevelDetector);

// One 512-frame block with four meters and a push per meter every 32 frames.
void BM_MeterBlock(benchmark::State& state)
{
    OVuBuffer vu(4, 0.0f);
    for (auto _ : state) {
        vu.setOffsetBase(0);
        // Offsets 0, 32, ... 480 make 16 pushes per meter, with values rising from 0 to 0.9375.
        for (int32_t offset = 0; offset < 512; offset += 32)
            for (int32_t m = 0; m < 4; ++m)
                vu.pushValue(m, float(offset) / 512.0f, offset);
        vu.endBlock(512);
        benchmark::DoNotOptimize(vu.getValue(3));
    }
    // 16 offsets times 4 meters give 64 pushes per block.
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_MeterBlock);

// Messages per second through the MIDI buffer, with a state query per message.
void BM_MidiBlock(benchmark::State& state)
{
    OMidiEvent midi;
    for (auto _ : state) {
        // Statuses alternate between note-on (even i) and note-off (odd i), at offsets 0 to 496 in
        // steps of 16. The queries below ask at these same offsets.
        for (int32_t i = 0; i < 32; ++i)
            midi.addMessage(i % 2 ? 0x80 : 0x90, 60 + i % 12, 100, i * 16);
        midi.beginBlock();
        int32_t held = 0;
        for (int32_t i = 0; i < 32; ++i)
            held += midi.getHeldCountAt(i * 16);
        benchmark::DoNotOptimize(held);
        midi.endBlock();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 32);
}
BENCHMARK(BM_MidiBlock);

class PassThroughCore : public OPluginCore {
public:
    using OPluginCore::OPluginCore;
    // Copies exactly two channels, so both arrays must hold at least two pointers to as many
    // samples as there are frames.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i];
    }
};

// One offline block: 64 parameter points plus 2 x 512 frames through a pass-through
// core, with two meters and a MIDI buffer. Items are frames.
void BM_EffectBlock(benchmark::State& state)
{
    // Comes before the effect is constructed.
    FrameworkGlobals::acquireOk();
    auto* effect = new OEffect(nullptr);
    effect->createVuBuffer(2);
    effect->createMidiBuffer();
    effect->attachCore(new PassThroughCore(effect));
    std::vector<float> in[2] = { std::vector<float>(512, 0.25f), std::vector<float>(512, 0.25f) };
    std::vector<float> out[2] = { std::vector<float>(512), std::vector<float>(512) };
    // These pointers stay valid through the loop because the vectors are never resized.
    float* inPtr[2] = { in[0].data(), in[1].data() };
    float* outPtr[2] = { out[0].data(), out[1].data() };
    ParamChangeList points;
    points.reserve(64);
    OProcessRecord record;
    record.mode = 2;
    record.inputs = inPtr;
    record.outputs = outPtr;
    record.inputChannels = record.outputChannels = 2;
    record.frames = 512;
    // The record holds the list's address, so points refilled on each pass reach process() without
    // setting the record again.
    record.parameterChanges = &points;
    for (auto _ : state) {
        // Without this the list would gain 64 more points on every pass.
        points.clear();
        // Points fall every 8 frames, from 0 to 504, all inside the 512-frame block.
        for (int32_t i = 0; i < 64; ++i)
            points.addEntry(i * 8, 0, 0.5f);
        effect->process(record);
        effect->processEnd(record);
        benchmark::DoNotOptimize(out[1][511]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 512);
    // Called while the effect still exists, just before it is deleted.
    effect->releaseAll();
    delete effect;
}
BENCHMARK(BM_EffectBlock);

} // namespace

BENCHMARK_MAIN();
