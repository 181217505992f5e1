#pragma once
// An editor-like frame drawn from the demo art: a panel, knobs, faders, a slider, buttons,
// lamps, meters and value texts, laid out as an effect editor would be. Used by the drawing
// sheet and the drawing benchmark.

#include <memory>
#include <vector>

#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"
#include "sdk/draw/ResourceTable.h"

namespace qb::test {

// The demo set compiled into the binary (demo.manifest).
const qb::draw::ResourceTable& demoResources();

class DemoEditor {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 420;

    DemoEditor();
    // Draws the whole editor as it looks at animation step `tick` (values move with it).
    void draw(OCanvas& canvas, int tick);
    // Only the images, or only the texts, of the same frame.
    void drawImages(OCanvas& canvas, int tick);
    void drawTexts(OCanvas& canvas, int tick);

    OBitmap* bitmap(const char* name);

private:
    std::vector<std::unique_ptr<OBitmap>> bitmaps_;
};

} // namespace qb::test
