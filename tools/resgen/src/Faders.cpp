// Faders and sliders: caps with grip grooves, slots with their scale, and the two together.

#include "DrawKit.h"

#include <algorithm>
#include <cmath>

namespace qb::resgen::detail {

namespace {

// Paints back to front: shadow, body, grooves, then the centre line. The body ends 1.5 pixels
// above the bottom of the box so that the shadow shows beneath it.
void drawFaderCap(cairo_t* cr, double x, double y, double w, double h, const Rgba& body, const Rgba& line)
{
    roundedRect(cr, x + 1, y + 2, w - 2, h - 2, std::min(w, h) * 0.15);
    source(cr, { 0, 0, 0, 0.45 });
    cairo_fill(cr);
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 2, std::min(w, h) * 0.15);
    verticalGradient(cr, y, y + h, body.scaled(1.25), body.scaled(0.55));
    cairo_fill_preserve(cr);
    source(cr, body.scaled(0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Grip grooves above and below the centre line.
    const double cy = y + (h - 1) / 2;
    const int grooves = std::max(1, static_cast<int>(h / 10));
    // Spreads the grooves over each half of the cap. At h = 40 there are 4 per side, 3.4 pixels
    // apart; at h = 8 the formula gives 0.5, so the minimum of 2 applies.
    const double step = std::max(2.0, (h / 2 - 3) / (grooves + 1));
    cairo_set_line_width(cr, 1);
    for (int g = 1; g <= grooves; ++g) {
        for (int side : { -1, 1 }) {
            // Flooring and adding 0.5 centres a one-pixel stroke on a pixel row, which keeps it
            // from blurring over two. The light line goes one row lower for an engraved look.
            const double gy = std::floor(cy + side * g * step) + 0.5;
            source(cr, body.scaled(0.4));
            cairo_move_to(cr, x + 3, gy);
            cairo_line_to(cr, x + w - 3, gy);
            cairo_stroke(cr);
            source(cr, { 1, 1, 1, 0.25 });
            cairo_move_to(cr, x + 3, gy + 1);
            cairo_line_to(cr, x + w - 3, gy + 1);
            cairo_stroke(cr);
        }
    }
    cairo_set_line_width(cr, std::max(1.0, h / 14));
    source(cr, line);
    cairo_move_to(cr, x + 2, std::floor(cy) + 0.5);
    cairo_line_to(cr, x + w - 2, std::floor(cy) + 0.5);
    cairo_stroke(cr);
}

void drawTrack(cairo_t* cr, double w, double h, double margin, const Rgba& slot, const Rgba& scale, int ticks)
{
    const double sw = std::max(4.0, std::round(w / 7));
    const double sx = std::round((w - sw) / 2);
    cairo_set_line_width(cr, 1);
    source(cr, scale);
    for (int t = 0; t < ticks; ++t) {
        // A single tick sits halfway, which also avoids dividing by zero. With h = 200, margin 8
        // and 11 ticks, tick 5 lands at 100.5.
        const double ty
            = std::floor(margin + (h - 2 * margin) * (ticks > 1 ? static_cast<double>(t) / (ticks - 1) : 0.5))
            + 0.5;
        // The end ticks are longer, and so is the middle one, which exists only for an odd count:
        // with 11 ticks, t = 5 matches.
        const double len = (t == 0 || t == ticks - 1 || t * 2 == ticks - 1) ? w * 0.22 : w * 0.14;
        cairo_move_to(cr, sx - 3 - len, ty);
        cairo_line_to(cr, sx - 3, ty);
        cairo_move_to(cr, sx + sw + 3, ty);
        cairo_line_to(cr, sx + sw + 3 + len, ty);
    }
    cairo_stroke(cr);
    // The slot runs 2 pixels past the first and last tick positions, so margin should stay above
    // 2.
    roundedRect(cr, sx, margin - 2, sw, h - 2 * margin + 4, sw / 2);
    source(cr, slot);
    cairo_fill_preserve(cr);
    verticalGradient(cr, 0, h, { 0, 0, 0, 0.5 }, { 1, 1, 1, 0.12 });
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

} // namespace

qb::draw::Image faderCap(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 1024);
    const Rgba body = o.color("color", "#b9bec6");
    const Rgba line = o.color("line", "#f4f4f4");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    // The drawing ignores the frame's position, so every frame shows the same cap.
    return drawStrip(
        w, h, frames, background, [&](const Frame& f) { drawFaderCap(f.cr, 0, 0, f.w, f.h, body, line); });
}

qb::draw::Image faderTrack(Options& o)
{
    const auto [w, h] = o.size();
    const Rgba slot = o.color("color", "#101214");
    const Rgba scale = o.color("scale", "#8d939b");
    const int ticks = o.integer("ticks", 11, 0, 101);
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    return drawStrip(
        w, h, 1, background, [&](const Frame& f) { drawTrack(f.cr, f.w, f.h, 8, slot, scale, ticks); });
}

qb::draw::Image slider(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 2, 2, 1024);
    const Rgba slot = o.color("track", "#101214");
    const Rgba body = o.color("color", "#b9bec6");
    const Rgba line = o.color("line", "#f4f4f4");
    const Rgba scale = o.color("scale", "#8d939b");
    const int ticks = o.integer("ticks", 11, 0, 101);
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        const double capH = std::max(8.0, std::min(f.h / 5, f.w * 0.7));
        const double capW = std::max(6.0, f.w * 0.8);
        // Half the cap height as margin lines the cap's centre up with the end ticks, to within
        // about a pixel, at both ends of its travel.
        drawTrack(f.cr, f.w, f.h, capH / 2, slot, scale, ticks);
        // Image y grows downwards, so t = 0 puts the cap at the bottom and t = 1 at the top. In a
        // 40 by 200 frame the cap is 28 high and y runs from 172 to 0.
        const double y = std::round((1 - f.t()) * (f.h - capH));
        drawFaderCap(f.cr, std::round((f.w - capW) / 2), y, capW, capH, body, line);
    });
}

} // namespace qb::resgen::detail
