// Cost of one timer tick of the channel strip's editor (560 x 315) on the GUI thread, as the
// view adapter runs it every 30 ms: storage and meters polled, guides timed, the Morph knob's
// glide and the window painted.
// Cases: (0) the three meters and the EQ's gains move on every tick, so both graphs and the
// meters redraw; (1) the Morph knob is turned on every tick, so every morphed knob, field and
// both graphs follow and the knob glides; (2) a guide knob grows and shrinks over the panel.
// Counters: p50 and p99 of the thread's CPU milliseconds per tick, and the share of the GUI
// thread's time the editor takes at 30 frames per second (p50 ms / 33.3 ms, in percent).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Percentiles.h"
#include "bench/ThreadCpu.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/testsupport/ChStripEditorRig.h"

namespace {

using namespace qb::chstrip;

void BM_ChStripEditorTick(benchmark::State& state)
{
    qb::test::ChStripEditorRig rig;
    rig.open();
    qb::test::EditorHarness& h = rig.harness();
    h.input.setPointer({ 559, 314 });
    h.tick(2);
    std::vector<double> samples;
    int32_t n = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            for (int32_t meter = 0; meter < 3; ++meter)
                rig.setMeter(meter, 0.6f + 0.02f * float((n + 5 * meter) % 20));
            rig.setPlain(kLowG, 150 + n % 60);
            rig.setPlain(kMidG, 210 - n % 60);
            break;
        case 1:
            rig.setPlain(kMorph, n % 121);
            break;
        default:
            // A notch opens Attack's guide; after two seconds without input it closes, and
            // the next round opens it again.
            if (n % 80 == 0) {
                h.input.setPointer({ 89, 71 });
                h.tick();
                h.wheel(1);
            }
            break;
        }
        ++n;
        const double start = qb::bench::threadCpuSeconds();
        h.tick(1, 30);
        samples.push_back((qb::bench::threadCpuSeconds() - start) * 1e3);
    }
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    qb::bench::reportPercentiles(state, samples, "ms");
    state.counters["gui_share_30fps_pct"] = qb::bench::quantile(sorted, 0.5) / (1000.0 / 30.0) * 100.0;
    benchmark::DoNotOptimize(h.pixel(1, 1));
}
BENCHMARK(BM_ChStripEditorTick)->Arg(0)->Arg(1)->Arg(2)->ArgName("moving")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
