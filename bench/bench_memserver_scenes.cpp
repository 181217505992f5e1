// Scene recall through the memory-server object: setCurrentScene of a full scene while an
// observer watches every parameter instance the scene holds, as a console does. Counters:
// loads per second and the notifications each load delivered.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneParamList.h"
#include "memapi/server/MemAPI.h"
#include "memapi/testsupport/StubObservers.h"

namespace {

using namespace qb::mem;

using CountingObserver = qb::test::CountingMemObserver;

// A full scene in which most values differ from another built with another offset.
std::vector<uint8_t> sceneWithOffset(int32_t offset)
{
    auto* api = new qb::mem::MemAPI;
    api->initialize();
    for (const ParamDescriptor& d : paramTable())
        if (isInFullSceneList(d.address) && !isArray(d))
            for (uint16_t j = 0; j < instanceCount(d); ++j)
                api->setValue(d.address, j, d.min + (offset + j) % (d.max - d.min + 1), 0, 0, false);
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    api->getCurrentScene(&blob, &size, false);
    std::vector<uint8_t> out(blob, blob + size);
    CoTaskMemFree(blob);
    api->Release();
    return out;
}

void BM_SetCurrentSceneObserved(benchmark::State& state)
{
    const std::vector<uint8_t> scenes[2] = { sceneWithOffset(1), sceneWithOffset(2) };
    auto* api = new qb::mem::MemAPI;
    api->initialize();
    CountingObserver observer;
    struct Key {
        uint16_t address, channel;
    };
    std::vector<Key> keys;
    for (const ParamDescriptor& d : paramTable())
        if (isInFullSceneList(d.address))
            for (uint16_t j = 0; j < instanceCount(d); ++j)
                keys.push_back({ d.address, j });
    for (const Key& k : keys)
        api->addObserver(k.address, k.channel, &observer);
    unsigned i = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& scene = scenes[i++ & 1];
        benchmark::DoNotOptimize(api->setCurrentScene(scene.data(), uint32_t(scene.size()), 0));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["observers"] = double(keys.size());
    state.counters["notifications_per_load"] = double(observer.calls) / double(state.iterations());
    for (const Key& k : keys)
        api->removeObserver(k.address, k.channel, &observer);
    api->Release();
}
BENCHMARK(BM_SetCurrentSceneObserved)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
