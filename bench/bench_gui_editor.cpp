// Cost of one editor timer tick on the GUI thread, as the view adapter runs it every 30 ms:
// meters and storage polled, hover followed, and the editor painted because its meters and
// an automated parameter move.
// The harness editor (360 x 240, drawn art) on its offscreen page (range 0), on its hover
// page with a value text shown over the controls (1), and on the offscreen page while its
// edit field tracks, so the root is composed offscreen around it on every paint (2).
// Counters: p50 and p99 of the thread's CPU milliseconds per tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Percentiles.h"
#include "bench/ThreadCpu.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/HarnessWidgets.h"
#include "gui/testsupport/TestHostLink.h"

namespace {

using namespace qb::test;

OPoint centre(const ORect& r)
{
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

void BM_EditorTick(benchmark::State& state)
{
    auto storage = makeHarnessStorage();
    OVuBuffer meters(2, 0.0f);
    TestHostLink link(&harnessResources());
    link.storage = storage.get();
    link.vuBuffer = &meters;
    HarnessEditor editor(&link, HarnessArt::kPictures);
    EditorHarness harness(editor);
    harness.open();
    if (state.range(0) == 1) {
        editor.showPage(1);
        harness.input.setPointer(centre(HarnessEditor::kHoverKnobRects[0]));
    } else if (state.range(0) == 2) {
        harness.click(centre(HarnessEditor::kFieldRect));
        harness.input.advance(100);
        harness.click(centre(HarnessEditor::kFieldRect));
    }
    harness.tick(2);
    std::vector<double> samples;
    int32_t n = 0;
    for (auto _ : state) {
        // The meters and an automated parameter move on every tick, so every tick paints.
        meters.resetValue(0, static_cast<float>(n % 20) / 20.0f);
        meters.resetValue(1, static_cast<float>((n + 7) % 20) / 20.0f);
        storage->setNormalized(kHarnessGain, static_cast<float>(n % 100) / 100.0f);
        ++n;
        const double start = qb::bench::threadCpuSeconds();
        harness.tick();
        samples.push_back((qb::bench::threadCpuSeconds() - start) * 1e3);
    }
    qb::bench::reportPercentiles(state, samples, "ms");
    benchmark::DoNotOptimize(harness.pixel(1, 1));
}
BENCHMARK(BM_EditorTick)->Arg(0)->Arg(1)->Arg(2)->ArgName("page")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
