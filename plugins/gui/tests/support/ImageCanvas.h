#pragma once
// A canvas on an image of its own, for pixel checks: the front does not own the
// implementation, the fixture does.

#include <cstdint>

#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"

namespace qb::test {

struct ImageCanvas {
    ImageCanvas(int32_t width, int32_t height)
        : imp(width, height)
        , canvas(&imp)
    {
    }
    // Premultiplied 0xAARRGGBB.
    uint32_t px(int32_t x, int32_t y)
    {
        imp.getPainter().flush();
        return imp.image().pixel(x, y);
    }
    qb::draw::Image& image()
    {
        imp.getPainter().flush();
        return imp.image();
    }
    // Fills everything with an opaque colour (marks the canvas; tests reset it).
    void paint(const OColor& color)
    {
        canvas.setColor(color, 255);
        canvas.fillRect({ 0, 0, image().width(), image().height() });
        canvas.setModified(false);
    }

    OCairoOffscreenCanvasImp imp;
    OOnscreenCanvas canvas;
};

inline constexpr uint32_t kClear = 0x00000000u;

} // namespace qb::test
