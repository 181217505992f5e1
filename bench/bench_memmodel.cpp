// Parameter-memory model costs. Counters: writes (or images) per second, including the
// notify scan that the server runs after every write.
#include <benchmark/benchmark.h>

#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"

#include <cstdint>

namespace {

using namespace qb::mem;

// What the server does after a write: walk the marked blocks and take the pending flags.
unsigned drainNotifications(ParamMemoryModel& m)
{
    const std::uint32_t mask = m.takeNotifyMask();
    unsigned n = 0;
    if (mask == 0)
        return n;
    for (const ParamDescriptor& d : paramTable()) {
        if (!(d.blockBit & mask))
            continue;
        for (std::uint16_t j = 0; j < instanceCount(d); ++j)
            n += m.takeNotifyPending(d.address, j) ? 1 : 0;
    }
    return n;
}

// A fader burst on a paired, fader-linked input: every write is mirrored to the partner.
void BM_FaderBurstPaired(benchmark::State& state)
{
    ParamMemoryImage image;
    ParamMemoryModel& m = image.model();
    std::int32_t pair = 1;
    m.writeValue(WriteClamp, WriteModeInterface, 0, pair, *paramDescriptor(ChPairOnf), 0);
    drainNotifications(m);
    const ParamDescriptor& level = *paramDescriptor(ChSendMixBus1Level);
    std::int32_t step = 0;
    for (auto _ : state) {
        std::int32_t v = step++ & 127;
        benchmark::DoNotOptimize(m.writeValue(WriteClamp, WriteModeInterface, 0, v, level, 0));
        benchmark::DoNotOptimize(drainNotifications(m));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FaderBurstPaired);

// A morph-position sweep: each write recomputes 17 values of the strip.
void BM_MorphSweep(benchmark::State& state)
{
    ParamMemoryImage image;
    ParamMemoryModel& m = image.model();
    const ParamDescriptor& morph = *paramDescriptor(FxMorphValue);
    std::int32_t step = 0;
    for (auto _ : state) {
        std::int32_t v = step++ % 121;
        benchmark::DoNotOptimize(m.writeValue(WriteClamp, WriteModeInterface, 0, v, morph, 1));
        benchmark::DoNotOptimize(drainNotifications(m));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MorphSweep);

// Building a private image (the server does it for every reverb or morph default query).
void BM_BuildDefaultImage(benchmark::State& state)
{
    for (auto _ : state) {
        ParamMemoryImage image;
        benchmark::DoNotOptimize(image.bytes().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildDefaultImage);

} // namespace

BENCHMARK_MAIN();
