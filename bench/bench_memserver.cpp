// Memory-server object costs. Counters: items per second for writes that notify observers
// (each call formats the value's text), for text conversions, and the heap bytes one
// initialised object holds.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <vector>

#include "bench/Once.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/server/MemAPI.h"
#include "memapi/testsupport/StubObservers.h"
#include "memapi/texts/ParamValueText.h"

namespace {

using namespace qb::mem;

using CountingObserver = qb::test::CountingMemObserver;

// A console's worth of observers: 200 registrations over the input and DAW parameters, and
// writes that land on observed keys in turn, as device changes do.
void BM_WriteNotify200Observers(benchmark::State& state)
{
    auto* api = new qb::mem::MemAPI;
    api->initialize();
    std::vector<CountingObserver> observers(200);
    struct Key {
        uint16_t address, channel;
    };
    std::vector<Key> keys;
    for (uint16_t a = ChPairOnf; a <= ChSendMixBus1Pan; ++a)
        for (uint16_t ch = 0; ch < 4; ++ch)
            keys.push_back({ a, ch });
    for (size_t i = 0; i < observers.size(); ++i)
        api->addObserver(keys[i % keys.size()].address, keys[i % keys.size()].channel, &observers[i]);
    const Key levels[] = { { ChSendMixBus1Level, 0 }, { ChSendMixBus1Level, 1 }, { ChSendMixBus1Pan, 2 },
        { ChSendFxBusLevel, 3 } };
    int32_t step = 0;
    for (auto _ : state) {
        const Key& k = levels[step & 3];
        const int32_t v = k.address == ChSendMixBus1Pan ? (step % 33) - 16 : step % 128;
        benchmark::DoNotOptimize(api->setValue(k.address, k.channel, v, 0, 0, true));
        ++step;
    }
    state.SetItemsProcessed(state.iterations());
    for (size_t i = 0; i < observers.size(); ++i)
        api->removeObserver(keys[i % keys.size()].address, keys[i % keys.size()].channel, &observers[i]);
    api->Release();
}
BENCHMARK(BM_WriteNotify200Observers);

void BM_ValueTextLevel(benchmark::State& state)
{
    int32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(paramValueText(ChSendMixBus1Level, v++ & 127));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueTextLevel);

// The slowest parse: the reverb time builds its 70 texts for the current room first.
void BM_ValueFromTextReverbTime(benchmark::State& state)
{
    const ReverbTextContext hall { 0, 29 };
    for (auto _ : state)
        benchmark::DoNotOptimize(paramValueFromText(FxRevTime, u"2.6", hall));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueFromTextReverbTime);

void BM_ValueFromTextFrequency(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(paramValueFromText(FxEqMidFreq, u"1.2k"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueFromTextFrequency);

// Heap bytes held by one created and initialised object (target: well under 1 MiB).
void BM_ObjectFootprint(benchmark::State& state)
{
    paramValueText(ChSendMixBus1Level, 0); // shared tables are built once per process
    double bytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto* api = new qb::mem::MemAPI;
        api->initialize();
        bytes = double(mallinfo2().uordblks - before);
        api->Release();
    }
    state.counters["heap_bytes"] = bytes;
}
BENCHMARK(BM_ObjectFootprint)->Iterations(qb::bench::iterations(20));

} // namespace
BENCHMARK_MAIN();
