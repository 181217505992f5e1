// What an open editor costs on the host's GUI thread: the idle tick every 30 ms when nothing
// changed, and one dirty tick that repaints the whole editor.

#include <benchmark/benchmark.h>

#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/OffscreenFrameWindow.h"
#include "sdk/gui/VSTGUIEditorInterface.h"

namespace {

using namespace Kolvarden;

class Tile : public CView {
public:
    explicit Tile(const CRect& size)
        : CView(size)
    {
    }
    void draw(CDrawContext* context) override
    {
        context->setFillColor({ 200, 120, 40, 255 });
        context->drawRect(size_, kDrawFilled);
        context->setFrameColor({ 20, 20, 20, 255 });
        context->drawRect(size_, kDrawStroked);
        setDirty(false);
    }
};

// An editor-sized frame (state.range(0) x state.range(1) pixels) tiled with 40 x 30 views.
struct Editor {
    Editor(int32 width, int32 height)
    {
        frame = new CFrame(CRect(0, 0, width, height), reinterpret_cast<void*>(1), &editor, &platform);
        for (int32 y = 0; y + 30 <= height; y += 30)
            for (int32 x = 0; x + 40 <= width; x += 40)
                frame->addChild(new Tile(CRect(x, y, x + 40, y + 30)));
        frame->idle(); // the first paint
    }
    ~Editor() { frame->release(); }
    VSTGUIEditorInterface editor;
    OffscreenFramePlatform platform;
    CFrame* frame;
};

void BM_IdleTickNothingDirty(benchmark::State& state)
{
    Editor e(int32(state.range(0)), int32(state.range(1)));
    for (auto _ : state)
        e.frame->idle();
    state.counters["views"] = double(e.frame->childCount());
}
BENCHMARK(BM_IdleTickNothingDirty)->Args({ 600, 300 })->Args({ 1000, 600 });

void BM_IdleTickFullRepaint(benchmark::State& state)
{
    Editor e(int32(state.range(0)), int32(state.range(1)));
    for (auto _ : state) {
        e.frame->setDirty(true);
        e.frame->invalidate();
        e.frame->idle();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}
BENCHMARK(BM_IdleTickFullRepaint)->Args({ 600, 300 })->Args({ 1000, 600 });

} // namespace

BENCHMARK_MAIN();
