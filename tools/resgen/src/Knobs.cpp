// Knobs: a cap on a knurled ring above a scale, its pointer turning from frame to frame.

#include "DrawKit.h"

#include <algorithm>
#include <cmath>

namespace qb::resgen::detail {

// Draws a strip of round knobs in which only the pointer moves from frame to frame. The options
// are read first and closed with o.finish(); the lambda passed to drawStrip then paints one whole
// knob per frame. Painting runs from back to front, because each later shape covers part of the
// earlier ones: detent dot, scale marks, shadow, ring, cap, highlight, pointer. Every size is a
// fraction of the one radius, so the knob scales as a whole, and the pointer shares its start and
// end angles with the scale marks.
qb::draw::Image knob(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 1024);
    const double start = o.real("start", -135, -360, 360);
    const double end = o.real("end", 135, -360, 360);
    const int ticks = o.integer("ticks", 11, 0, 64);
    const Rgba cap = o.color("cap", "#3a3e45");
    const Rgba pointer = o.color("pointer", "#f2f2f2");
    const Rgba scale = o.color("scale", "#9aa0a8");
    const int detent = o.integer("detent", 0, 0, 1);
    const auto background = o.colorOrNone("background", "none");
    // Where the knob turns and how far its scale reaches: by default the frame's middle and
    // half its shorter side.
    const auto centre = o.point("centre", { w / 2.0, h / 2.0 });
    const double radius = o.real("radius", std::min(w, h) / 2.0 - 0.5, 1, 2048);
    o.finish();
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const double cx = centre.first, cy = centre.second;
        const double r = radius;
        // Scale marks need room outside the body: with radius 50 the body ends at 40 and the marks
        // run from 43.5 to 49. Without marks the body grows to 48.
        const double body = ticks > 0 ? r * 0.80 : r * 0.96;
        if (detent) {
            // The centre position marked by a dot beyond the scale.
            double dx, dy;
            polar(cx, cy, r * 0.93, (start + end) / 2, dx, dy);
            cairo_arc(cr, dx, dy, std::max(0.8, r / 9), 0, 2 * M_PI);
            source(cr, scale.mixed({ 1, 1, 1, 1 }, 0.5));
            cairo_fill(cr);
        }
        // Scale marks around the knob.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, std::max(1.0, r / 18));
        source(cr, scale);
        for (int t = 0; t < ticks; ++t) {
            // Marks sit on both ends, so there is one gap fewer than marks: 11 over 270 degrees
            // stand 27 apart. A single mark would divide by zero and goes to the start angle
            // instead.
            const double a = ticks > 1 ? start + t * (end - start) / (ticks - 1) : start;
            double x0, y0, x1, y1;
            polar(cx, cy, r * 0.87, a, x0, y0);
            polar(cx, cy, r * 0.98, a, x1, y1);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
        }
        cairo_stroke(cr);
        // Drop shadow below the body.
        cairo_pattern_t* shadow = cairo_pattern_create_radial(
            cx, cy + body * 0.08, body * 0.7, cx, cy + body * 0.08, body * 1.08);
        cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.55);
        cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
        cairo_set_source(cr, shadow);
        // The disc ends exactly where the gradient reaches zero alpha, so the shadow shows no hard
        // edge.
        cairo_arc(cr, cx, cy + body * 0.08, body * 1.08, 0, 2 * M_PI);
        cairo_fill(cr);
        // The context holds its own reference to the pattern; this drops the creator's, which
        // would otherwise leak in each frame.
        cairo_pattern_destroy(shadow);
        // Knurled outer ring: light from the top left.
        cairo_pattern_t* ring = cairo_pattern_create_linear(cx - body, cy - body, cx + body, cy + body);
        const Rgba light = cap.scaled(1.9), dark = cap.scaled(0.45);
        cairo_pattern_add_color_stop_rgba(ring, 0, light.r, light.g, light.b, 1);
        cairo_pattern_add_color_stop_rgba(ring, 1, dark.r, dark.g, dark.b, 1);
        cairo_set_source(cr, ring);
        cairo_arc(cr, cx, cy, body, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(ring);
        // Cap with a soft top highlight.
        const double capR = body * 0.80;
        verticalGradient(cr, cy - capR, cy + capR, cap.scaled(1.35), cap.scaled(0.8));
        cairo_arc(cr, cx, cy, capR, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_t* shine = cairo_pattern_create_radial(
            cx - capR * 0.35, cy - capR * 0.45, 0, cx - capR * 0.35, cy - capR * 0.45, capR * 0.9);
        cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.28);
        cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
        cairo_set_source(cr, shine);
        // Filling the cap's circle again clips the highlight, whose off-centre gradient would
        // otherwise spill onto the ring.
        cairo_arc(cr, cx, cy, capR, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(shine);
        // Pointer.
        const double a = start + f.t() * (end - start);
        double x0, y0, x1, y1;
        // With a body of 40 the cap is 32, so the pointer runs from 9.6 to 37.2 and ends on the
        // ring.
        polar(cx, cy, capR * 0.30, a, x0, y0);
        polar(cx, cy, body * 0.93, a, x1, y1);
        cairo_set_line_width(cr, std::max(1.5, body * 0.12));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The shifted dark copy must be stroked first, so that the pointer lies on top of it.
        source(cr, { 0, 0, 0, 0.35 });
        cairo_move_to(cr, x0 + 0.6, y0 + 0.8);
        cairo_line_to(cr, x1 + 0.6, y1 + 0.8);
        cairo_stroke(cr);
        source(cr, pointer);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    });
}

} // namespace qb::resgen::detail
