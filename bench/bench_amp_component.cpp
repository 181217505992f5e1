// The amp models through their component: see bench/ComponentBench.h. Each model on its
// factory program with its cabinet (CLEAN with the vibrato running and some distortion);
// under automation every knob moves (not the type switches, the chorus mode or the bypass).
#include "ampsim/AmpModule.h"
#include "bench/ComponentBench.h"

namespace {

using qb::ampsim::AmpModel;

template <AmpModel Model> void BM_AmpComponent(benchmark::State& state)
{
    qb::ampsim::setModuleModel(Model);
    qb::bench::ComponentRun run;
    run.channels = 2;
    if constexpr (Model == AmpModel::kClean) {
        // VOLUME .. PRESENCE, OUTPUT, BLEND, SPEED, DEPTH; CHORUS set to the vibrato.
        run.settings = { { 1, 0.3 }, { 8, 1.0 } };
        run.automated = { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10 };
    } else if constexpr (Model == AmpModel::kCrunch) {
        run.automated = { 1, 2, 3, 4, 5, 6 }; // GAIN .. OUTPUT
    } else {
        run.automated = { 1, 2, 3, 4, 5, 6, 7 }; // GAIN, MASTER .. OUTPUT
    }
    qb::bench::runComponent(state, run);
}

BENCHMARK(BM_AmpComponent<AmpModel::kLead>)->Name("lead")->Apply(qb::bench::componentArguments);
BENCHMARK(BM_AmpComponent<AmpModel::kCrunch>)->Name("crunch")->Apply(qb::bench::componentArguments);
BENCHMARK(BM_AmpComponent<AmpModel::kClean>)->Name("clean")->Apply(qb::bench::componentArguments);
BENCHMARK(BM_AmpComponent<AmpModel::kDrive>)->Name("drive")->Apply(qb::bench::componentArguments);

} // namespace

BENCHMARK_MAIN();
