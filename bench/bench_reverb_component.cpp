// The reverb types through their component: see bench/ComponentBench.h. Each type on its
// build's preset (Large Hall, Warm Room, Plate1); under automation every parameter but
// Bypass moves, Room Size and the delays redrawing the delay layout each block they step.
#include "bench/ComponentBench.h"
#include "reverb/ReverbModule.h"
#include "reverb/ReverbParameters.h"

namespace {

using qb::reverb::ReverbType;

template <ReverbType Type> void BM_ReverbComponent(benchmark::State& state)
{
    qb::reverb::setModuleType(Type);
    qb::bench::ComponentRun run;
    run.channels = 2;
    for (int32_t i = 0; i < qb::reverb::kParamBypass; ++i)
        run.automated.push_back(i);
    qb::bench::runComponent(state, run);
}

BENCHMARK(BM_ReverbComponent<ReverbType::kHall>)->Name("hall")->Apply(qb::bench::componentArguments);
BENCHMARK(BM_ReverbComponent<ReverbType::kRoom>)->Name("room")->Apply(qb::bench::componentArguments);
BENCHMARK(BM_ReverbComponent<ReverbType::kPlate>)->Name("plate")->Apply(qb::bench::componentArguments);

} // namespace

BENCHMARK_MAIN();
