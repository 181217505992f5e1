// The channel strip through its component: see bench/ComponentBench.h. The stereo build with
// four EQ bands cut or boosted by 3 dB and the compressor working on the input; under
// automation every continuous parameter moves (not the switches, the knee or Morph, which
// moves the others itself).
#include "bench/ComponentBench.h"
#include "chstrip/ChStripModule.h"
#include "chstrip/ChStripParameters.h"

namespace {

using namespace qb::chstrip;

void BM_ChStripComponent(benchmark::State& state)
{
    setModuleBuild(false);
    qb::bench::ComponentRun run;
    run.channels = 2;
    // Gains in 0.1 dB steps around 180 (0 dB) of 360; the threshold low enough to compress.
    run.settings = { { kLowG, 210.0 / 360.0 }, { kMidG, 150.0 / 360.0 }, { kHighG, 210.0 / 360.0 },
        { kSideChainG, 150.0 / 360.0 } };
    run.automated = { kDrive, kAttack, kRelease, kRatio, kThresholdOffset, kMakeupAmount, kSideChainF,
        kSideChainG, kSideChainQ, kHighF, kHighG, kMidF, kMidG, kMidQ, kLowF, kLowG, kTotalGain };
    qb::bench::runComponent(state, run);
}
BENCHMARK(BM_ChStripComponent)->Apply(qb::bench::componentArguments);

} // namespace

BENCHMARK_MAIN();
