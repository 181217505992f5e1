// Frame-coded test strips: each frame one flat colour that names its index.

#include "DrawKit.h"

#include <cmath>

#include "sdk/draw/FrameCode.h"

namespace qb::resgen::detail {

qb::draw::Image frameCode(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 65536);
    const int keyhole = o.integer("keyhole", 0, 0, 1);
    o.finish();
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        const uint32_t rgb = qb::draw::frameCodeRgb(f.index);
        cairo_set_source_rgb(
            f.cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_paint(f.cr);
        if (keyhole) {
            // Exact magenta, the editors' key colour, in the middle third.
            cairo_set_source_rgb(f.cr, 1, 0, 1);
            cairo_rectangle(
                f.cr, std::floor(f.w / 3), std::floor(f.h / 3), std::ceil(f.w / 3), std::ceil(f.h / 3));
            cairo_fill(f.cr);
        }
    });
}

} // namespace qb::resgen::detail
