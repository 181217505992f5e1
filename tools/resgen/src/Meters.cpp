// Level meters: segment strips and the mixer console's LED column.

#include "DrawKit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qb::resgen::detail {

// Paints level meters in two styles. The segment meter makes one frame per level and lights more
// or fewer segments from frame to frame, in either direction and from either end. The LED column
// is a separate painter that draws itself into a given rectangle, lit or unlit; its options are
// read by one function, and the LED bar uses both to make a single, fully lit frame. In both
// styles unlit parts are the same colours darkened, so the whole scale stays visible.
qb::draw::Image meter(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 16, 2, 4096);
    const int segments = o.integer("segments", 12, 1, 200);
    const std::string orientation = o.text("orientation", "vertical");
    const std::string from = o.text("from", "start");
    const std::string order = o.text("order", "ascending");
    const Rgba low = o.color("low", "#35d04a");
    const Rgba mid = o.color("mid", "#f2d230");
    const Rgba high = o.color("high", "#ff3a2e");
    const auto background = o.colorOrNone("background", "#0c0d0f");
    o.finish();
    if (orientation != "vertical" && orientation != "horizontal")
        throw Failure { "orientation must be vertical or horizontal" };
    if (from != "start" && from != "end")
        throw Failure { "from must be start or end" };
    if (order != "ascending" && order != "descending")
        throw Failure { "order must be ascending or descending" };
    const bool vertical = orientation == "vertical";
    // The start is the bottom of a vertical meter and the left of a horizontal one.
    const bool fromEnd = from == "end";
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const double t = order == "descending" ? 1.0 - f.t() : f.t();
        // Rounds to the nearest segment: with 12 segments, t = 0.04 gives 0.48 and lights none, t
        // = 0.05 gives 0.6 and lights one.
        const int lit = static_cast<int>(std::lround(t * segments));
        const double length = vertical ? f.h : f.w;
        const double seg = length / segments;
        for (int s = 0; s < segments; ++s) {
            // Colour follows the segment's place, not the level. Of 12 segments, 0 to 8 are low, 9
            // and 10 mid (0.75, 0.83) and 11 high (0.92).
            const double pos = static_cast<double>(s) / segments;
            const Rgba c = pos < 0.7 ? low : (pos < 0.9 ? mid : high);
            const Rgba shown = s < lit ? c : c.scaled(0.18);
            // Whole-pixel edges keep segments sharp, and the + 1 leaves a dark line between them.
            // At length 100 with 12 segments the first two span 1 to 8 and 9 to 16. Crowded
            // segments still get one pixel through the max below.
            const double a = std::floor(s * seg) + 1, b = std::floor((s + 1) * seg);
            // From the end, each segment takes the place of its mirror image.
            if (vertical)
                cairo_rectangle(cr, 1, fromEnd ? a : f.h - b, f.w - 2, std::max(1.0, b - a));
            else
                cairo_rectangle(cr, fromEnd ? length - b : a, 1, std::max(1.0, b - a), f.h - 2);
            source(cr, shown);
            cairo_fill(cr);
        }
    });
}

void LedColumn::draw(cairo_t* cr, double x, double y, double w, double h, bool lit) const
{
    for (int k = 1; k <= segments; ++k) {
        const Rgba c = lit ? colour(k) : colour(k).scaled(0.22);
        // LEDs count from the bottom, one row lit and one row free: k = 1 fills the last row, k =
        // 2 the third from last.
        const double row = y + h - 2 * k + 1;
        cairo_rectangle(cr, x + 1, row, w - 2, 1);
        source(cr, c);
        cairo_fill(cr);
        // Brighter core in the middle of the LED.
        cairo_rectangle(cr, x + 2, row, std::max(1.0, w - 4), 1);
        source(cr, c.mixed({ 1, 1, 1, 1 }, lit ? 0.3 : 0.06));
        cairo_fill(cr);
    }
    if (over > 0) {
        // One row less than its share, which leaves a gap above the top LED.
        cairo_rectangle(cr, x + 1, y, w - 2, over - 1);
        if (lit)
            verticalGradient(cr, y, y + over, high.mixed({ 1, 1, 1, 1 }, 0.35), high);
        else
            source(cr, high.scaled(0.22));
        cairo_fill(cr);
    }
}

// Leaves o.finish() to the caller, which may still have options of its own to read. The segment
// count must come first because two defaults derive from it: 29 segments give 19 for mid and 27
// for high.
LedColumn ledColumnOptions(Options& o)
{
    LedColumn c;
    c.segments = o.integer("segments", 29, 1, 500);
    c.over = o.integer("over", 5, 0, 64);
    c.midFrom = o.integer("mid-from", c.segments * 2 / 3, 1, 501);
    c.highFrom = o.integer("high-from", c.segments - 2, 1, 501);
    c.low = o.color("low", "#2fd54a");
    c.mid = o.color("mid", "#f4d22c");
    c.high = o.color("high", "#ff3a22");
    return c;
}

const Rgba kLedGlass { 16 / 255.0, 17 / 255.0, 19 / 255.0, 1 };

qb::draw::Image ledBar(Options& o)
{
    const auto [w, h] = o.size();
    const LedColumn leds = ledColumnOptions(o);
    const auto background = o.colorOrNone("background", "#101113");
    o.finish();
    // The rows have gaps only between them, hence the - 1: 29 segments and 5 rows on top need 57 +
    // 5 = 62 pixels. Less height would run the LEDs into the top block.
    if (2 * leds.segments - 1 + leds.over > h)
        throw Failure { "height must hold 2 x segments - 1 + over rows" };
    return drawStrip(w, h, 1, background, [&](const Frame& f) { leds.draw(f.cr, 0, 0, f.w, f.h, true); });
}

} // namespace qb::resgen::detail
