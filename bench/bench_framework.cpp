// Per-sample cost of the shared DSP primitives and per-block cost of the meter and MIDI
// buffers. Items are samples (or messages); compare items per second across machines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/OFilterSection.h"
#include "framework/OLevelDetector.h"
#include "framework/OMidiEvent.h"
#include "framework/OVuBuffer.h"

namespace {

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
    for (auto _ : state) {
        double acc = 0.0;
        for (double x : in)
            acc += f.processSample(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_ButterworthHighpass)->DenseRange(2, 8, 1);

void BM_LevelDetector(benchmark::State& state)
{
    OLevelDetector d(48000.0);
    d.setSampleRate(48000.0);
    const std::vector<double> in = noise(512);
    for (auto _ : state) {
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
        for (int32_t offset = 0; offset < 512; offset += 32)
            for (int32_t m = 0; m < 4; ++m)
                vu.pushValue(m, float(offset) / 512.0f, offset);
        vu.endBlock(512);
        benchmark::DoNotOptimize(vu.getValue(3));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_MeterBlock);

// Messages per second through the MIDI buffer, with a state query per message.
void BM_MidiBlock(benchmark::State& state)
{
    OMidiEvent midi;
    for (auto _ : state) {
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

} // namespace

BENCHMARK_MAIN();
