// Update-handler cost per parameter change (every value set goes through it) and the time a
// host spends loading a module, listing its classes and creating one instance of each.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sdk/base/UpdateHandler.h"
#include "testhost/FactoryListing.h"
#include "testhost/Instances.h"
#include "testhost/VstModule.h"

namespace {

using namespace Kolvarden;

struct NullDependent : FObject {
    void update(FUnknown*, int32) override { benchmark::ClobberMemory(); }
};

// Items per second of triggerUpdates with state.range(0) dependents on the object.
void BM_TriggerUpdates(benchmark::State& state)
{
    static UpdateHandler* handler = nullptr;
    static FObject object;
    static std::vector<NullDependent> dependents(100);
    if (state.thread_index() == 0) {
        handler = new UpdateHandler;
        for (int64_t i = 0; i < state.range(0); ++i)
            handler->addDependent(object.unknown(), &dependents[size_t(i)]);
    }
    // The loop starts only when every thread is here, so thread 0's set-up is complete.
    for (auto _ : state)
        handler->triggerUpdates(object.unknown(), IDependent::kChanged);
    if (state.thread_index() == 0) {
        handler->removeDependent(object.unknown(), nullptr);
        handler->release();
    }
    state.SetItemsProcessed(state.iterations());
}

// Host scan of one module: load, list every record, create and release each class, unload.
void BM_ModuleLoadAndInstantiate(benchmark::State& state)
{
    const std::string bundle = std::string(QB_BENCH_VST3_DIR) + "/qb_probe_a.vst3";
    for (auto _ : state) {
        std::string error;
        auto module = qb::testhost::VstModule::load(bundle, error);
        if (!module) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto listing = qb::testhost::listFactory(module->factory());
        for (size_t i = 0; i < listing.classes.size(); ++i)
            benchmark::DoNotOptimize(qb::testhost::createAndRelease(module->factory(), int32(i)));
        module->unload(error);
    }
}

} // namespace

BENCHMARK(BM_TriggerUpdates)->Arg(0)->Arg(1)->Arg(100);
BENCHMARK(BM_TriggerUpdates)->Arg(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ModuleLoadAndInstantiate)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
