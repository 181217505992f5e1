// Cost of drawing an editor frame (700 x 420: panel, 13 knobs, faders, slider, meters,
// buttons, lamps, about 30 texts) through the canvas on the cairo back-end, as the editor
// paints on a dirty tick: composed in an offscreen canvas, then copied to the window.
// Counters: ms per frame and the share of the GUI thread that 30 frames per second take.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "DemoEditor.h"
#include "gui/platform/OCairoCanvasImp.h"
#include "sdk/draw/PlatformWindow.h"

namespace {

using qb::test::DemoEditor;

// CPU time of this thread over the measured loop: what the paint costs the GUI thread,
// whatever else the machine runs.
class Clock {
public:
    Clock()
        : start_(now())
    {
    }
    void report(benchmark::State& state) const
    {
        const double perFrame = (now() - start_)
            / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["cpu_ms_per_frame"] = perFrame * 1e3;
        // Share of the GUI thread that 30 frames per second take.
        state.counters["gui_busy_at_30fps_pct"] = perFrame * 30 * 100;
    }

private:
    static double now()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
    double start_;
};

// The whole paint: a window canvas per paint, the editor composed in the page canvas that a
// view keeps, one copy to the window. With a fresh page canvas per paint (range 1) the page
// is allocated and cleared every time, as the editor's root canvas is while it tracks.
void BM_EditorFramePaint(benchmark::State& state)
{
    qb::draw::OffscreenWindow window(DemoEditor::kWidth, DemoEditor::kHeight);
    DemoEditor editor;
    const ORect all { 0, 0, DemoEditor::kWidth, DemoEditor::kHeight };
    std::unique_ptr<OOffscreenCanvas> kept;
    int tick = 0;
    const Clock clock;
    for (auto _ : state) {
        OCairoOnscreenCanvasImp imp(window);
        OOnscreenCanvas onscreen(&imp);
        if (!kept || state.range(0) != 0)
            kept = std::make_unique<OOffscreenCanvas>(&onscreen, all);
        editor.draw(*kept, tick++);
        onscreen.drawCanvas(kept.get(), all, {});
        benchmark::DoNotOptimize(window.image().pixel(1, 1));
    }
    clock.report(state);
}
BENCHMARK(BM_EditorFramePaint)->Arg(0)->Arg(1)->ArgName("freshPage")->Unit(benchmark::kMillisecond);

// One part of the frame alone, into one offscreen canvas kept across frames: the bitmaps
// (part 0) or the texts, labels and values (part 1).
void BM_EditorFramePart(benchmark::State& state)
{
    DemoEditor editor;
    OCairoOffscreenCanvasImp imp(DemoEditor::kWidth, DemoEditor::kHeight);
    OOnscreenCanvas canvas(&imp);
    const auto part = state.range(0) == 0 ? &DemoEditor::drawImages : &DemoEditor::drawTexts;
    int tick = 0;
    const Clock clock;
    for (auto _ : state) {
        (editor.*part)(canvas, tick++);
        imp.getPainter().flush();
    }
    clock.report(state);
}
BENCHMARK(BM_EditorFramePart)->Arg(0)->Arg(1)->ArgName("texts")->Unit(benchmark::kMillisecond);

// A knob strip drawn keyed (magenta) against plain.
void BM_KnobDraw(benchmark::State& state)
{
    const bool keyed = state.range(0) != 0;
    DemoEditor editor;
    OBitmap* knob = editor.bitmap("DEMO_MAGENTA_KNOB.png");
    if (keyed)
        knob->setTransparentColor(kOMagenta);
    OCairoOffscreenCanvasImp imp(64, 64);
    OOnscreenCanvas canvas(&imp);
    int frame = 0;
    for (auto _ : state) {
        canvas.drawBitmap(knob, { 0, 0, 48, 48 }, { 0, 48 * (frame++ % 21) });
        benchmark::DoNotOptimize(imp.image().pixel(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnobDraw)->Arg(0)->Arg(1)->ArgName("keyed");

} // namespace

BENCHMARK_MAIN();
