// Front panels: a plug-in's brushed panel with its title, captions and value wells, and an
// amplifier's faceplate.

#include "DrawKit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "sdk/draw/TextEngine.h"

namespace qb::resgen::detail {

namespace {

// Text centred on (cx, cy), its ink box's middle on cy.
void textAt(cairo_t* cr, const std::string& text, const qb::draw::FontSpec& font, double cx, double cy,
    const Rgba& color)
{
    // The baseline lies half of ascent less descent below cy: with ascent 10 and descent 2 it is
    // at cy + 4, so the text box runs from cy - 6 to cy + 6.
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    const qb::draw::TextExtent extent = engine.measure(font, text);
    const qb::draw::FontMetrics m = engine.metrics(font);
    source(cr, color);
    engine.draw(cr, font, text, cx - extent.width / 2, cy + (m.ascent - m.descent) / 2);
}

} // namespace

// Reads the options, then draws in layers from the back: ground, bevel, title, wells, captions,
// screws. A later layer covers an earlier one, so the order of the blocks is part of the look.
qb::draw::Image panel(Options& o, const std::string& name)
{
    const auto [w, h] = o.size();
    const Rgba color = o.color("color", "#2c3036");
    const Rgba accent = o.color("accent", "#e08a2c");
    const std::string title = o.text("title", "");
    const std::string subtitle = o.text("subtitle", "");
    const double titleSize = o.real("title-size", 0, 0, 64);
    const int screws = o.integer("screws", 1, 0, 1);
    // Captions beside the controls a page places on the panel: "x,y,text;x,y,text" (top-left).
    const auto captions = listOption(o, "captions", 3, "x,y,text");
    // Recessed value displays: "x,y,w,h;x,y,w,h".
    std::vector<std::array<double, 4>> wells;
    const std::string wellList = o.text("wells", "");
    // An empty list gives no wells and a trailing semicolon is accepted. An empty item between two
    // semicolons is refused, since from_chars finds no number in it.
    for (size_t start = 0; start < wellList.size();) {
        size_t end = wellList.find(';', start);
        if (end == std::string::npos)
            end = wellList.size();
        double v[4] = {};
        const char* p = wellList.data() + start;
        const char* stop = wellList.data() + end;
        for (int k = 0; k < 4; ++k) {
            const auto r = std::from_chars(p, stop, v[k]);
            // The first three numbers must be followed by a comma and the fourth must end exactly
            // at the item's end, so "1,2,3" and "1,2,3,4,5" both fail. The end test comes before
            // the read through r.ptr.
            if (r.ec != std::errc() || (k < 3 && (r.ptr == stop || *r.ptr != ','))
                || (k == 3 && r.ptr != stop))
                throw Failure { "well must be x,y,w,h: " + wellList.substr(start, end - start) };
            p = r.ptr + 1;
        }
        wells.push_back({ v[0], v[1], v[2], v[3] });
        start = end + 1;
    }
    o.finish();
    return drawStrip(w, h, 1, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        verticalGradient(cr, 0, f.h, color.scaled(1.25), color.scaled(0.7));
        cairo_paint(cr);
        // Brushed finish: faint horizontal lines from a fixed sequence seeded by the name.
        uint32_t seed = 2166136261u;
        // Mixes in one byte at a time, wrapping at 32 bits, so a name gives the same lines on each
        // run. The cast stops bytes above 127 from being sign-extended where char is signed, which
        // would make the seed differ between platforms.
        for (char c : name)
            seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
        cairo_set_line_width(cr, 1);
        for (int y = 0; y < static_cast<int>(f.h); ++y) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat after few steps.
            // A byte of 128 gives an alpha of about 0.025; the limit is 0.05.
            const double a = ((seed >> 24) & 0xFF) / 255.0 * 0.05;
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_move_to(cr, 0, y + 0.5);
            cairo_line_to(cr, f.w, y + 0.5);
            cairo_stroke(cr);
        }
        // Bevel.
        cairo_rectangle(cr, 0.5, 0.5, f.w - 1, f.h - 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_stroke(cr);
        // One unit further in than the light rectangle, so the strokes lie side by side: light
        // from 0 to 1 off the edge, dark from 1 to 2.
        cairo_rectangle(cr, 1.5, 1.5, f.w - 3, f.h - 3);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_stroke(cr);
        if (!title.empty()) {
            const double size = titleSize > 0 ? titleSize : std::clamp(f.h / 18, 11.0, 28.0);
            source(cr, accent);
            cairo_rectangle(cr, 14, 10, 3, size * 1.1);
            cairo_fill(cr);
            qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
            qb::draw::FontSpec font { "DejaVu Sans", static_cast<float>(size), true, false, false };
            source(cr, { 0.93, 0.94, 0.95, 1 });
            engine.draw(cr, font, title, 22, 10 + engine.metrics(font).ascent);
            if (!subtitle.empty()) {
                qb::draw::FontSpec small { "DejaVu Sans", static_cast<float>(size * 0.6), false, false,
                    false };
                // Placed from the title's measured width: at size 20 and a width of 120 it starts
                // at 22 + 120 + 12 = 154. The baseline uses the title's ascent, not the smaller
                // font's, so both texts stand on one line.
                const double x = 22 + engine.measure(font, title).width + size * 0.6;
                source(cr, { 0.65, 0.67, 0.7, 1 });
                engine.draw(cr, small, subtitle, x, 10 + engine.metrics(font).ascent);
            }
        }
        for (const auto& [x, y, ww, wh] : wells) {
            cairo_rectangle(cr, x, y, ww, wh);
            cairo_set_source_rgba(cr, 0.02, 0.03, 0.05, 1);
            cairo_fill(cr);
            // Grown by half a unit per side, so the outline lies just outside the well: for x = 40
            // it covers 39 to 40 and leaves the dark fill whole.
            cairo_rectangle(cr, x - 0.5, y - 0.5, ww + 1, wh + 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        if (!captions.empty()) {
            qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
            const qb::draw::FontSpec font { "DejaVu Sans", 11.0f, false, false, false };
            source(cr, { 0.62, 0.65, 0.69, 1 });
            for (const auto& caption : captions)
                engine.draw(cr, font, caption[2], numberField(caption[0], "captions"),
                    numberField(caption[1], "captions") + engine.metrics(font).ascent);
        }
        if (screws) {
            // A 600 by 240 panel gives r = 4 and centres 9 from the edges, which leaves a gap of 5
            // beside each screw.
            const double r = std::clamp(std::min(f.w, f.h) / 60, 3.0, 6.0);
            for (const auto& [sx, sy] : { std::pair { r + 5, r + 5 }, std::pair { f.w - r - 5, r + 5 },
                     std::pair { r + 5, f.h - r - 5 }, std::pair { f.w - r - 5, f.h - r - 5 } }) {
                cairo_arc(cr, sx, sy, r, 0, 2 * M_PI);
                // Setting the source leaves the path alone, so the arc is still there to fill. The
                // gradient spans this screw's own height, so upper and lower screws are shaded
                // alike.
                verticalGradient(cr, sy - r, sy + r, { 0.8, 0.81, 0.83, 1 }, { 0.35, 0.36, 0.38, 1 });
                cairo_fill(cr);
                cairo_set_line_width(cr, std::max(1.0, r / 3));
                cairo_set_source_rgba(cr, 0.15, 0.15, 0.16, 1);
                cairo_move_to(cr, sx - r * 0.6, sy - r * 0.6);
                cairo_line_to(cr, sx + r * 0.6, sy + r * 0.6);
                cairo_stroke(cr);
            }
        }
    });
}

// An amplifier's front: a grained covering, a brushed plate with piping, the brand in script
// with the model beside it, numbered knob scales, switch position names and control labels
// printed on it. Labels on the plate take the ink, those off it the brand's colour.
qb::draw::Image faceplate(Options& o, const std::string& name)
{
    const auto [w, h] = o.size();
    const Rgba tolex = o.color("tolex", "#1d1b19");
    const Rgba plate = o.color("plate", "#b7a06a");
    const Rgba piping = o.color("piping", "#d9cfa8");
    const Rgba ink = o.color("ink", "#1b1a18");
    const Rgba brandColor = o.color("brand-color", "#efe3c4");
    const Rgba accent = o.color("accent", "#c8a860");
    const std::string brand = o.text("brand", "");
    const std::string model = o.text("model", "");
    const double scaleRadius = o.real("scale-radius", 30, 4, 512);
    const double scaleStart = o.real("scale-start", -150, -360, 360);
    const double scaleEnd = o.real("scale-end", 150, -360, 360);
    // The lower limit of 2 matters: the scale loop divides by 2 * (scaleNumbers - 1), which would
    // be zero for a single number.
    const int scaleNumbers = o.integer("scale-numbers", 11, 2, 32);
    const double labelSize = o.real("label-size", 9, 4, 64);
    const auto rectOf = [&](const char* key, const char* fallback) {
        std::string v = o.text(key, fallback);
        std::array<double, 4> r {};
        size_t from = 0;
        // The first three fields end at a comma. The fourth takes the rest of the text, any
        // further comma included, and leaves judging it to numberField.
        for (size_t i = 0; i < 4; ++i) {
            const size_t comma = i < 3 ? v.find(',', from) : v.size();
            if (comma == std::string::npos)
                throw Failure { std::string(key) + " must be x,y,w,h" };
            r[i] = numberField(v.substr(from, comma - from), key);
            from = comma + 1;
        }
        return r;
    };
    // The default plate leaves 12 on each side: 600 by 200 gives "12,12,576,176". The lower limit
    // of 1 keeps its size positive on an image of 24 or less.
    const std::string inset
        = "12,12," + std::to_string(std::max(1, w - 24)) + "," + std::to_string(std::max(1, h - 24));
    const auto plateRect = rectOf("plate-rect", inset.c_str());
    const auto brandRect = rectOf("brand-rect", "20,8,140,32");
    // Read whole before drawing: a bad field must not leave a drawing half done.
    struct Place {
        double x, y;
    };
    std::vector<Place> scales;
    for (const auto& item : listOption(o, "scales", 2, "cx,cy"))
        scales.push_back({ numberField(item[0], "scales"), numberField(item[1], "scales") });
    struct Switch {
        double x, y, start, end;
        std::vector<std::string> names;
    };
    std::vector<Switch> switches;
    for (const auto& item : listOption(o, "switches", 5, "cx,cy,start,end,NAME|NAME...")) {
        Switch sw { numberField(item[0], "switches"), numberField(item[1], "switches"),
            numberField(item[2], "switches"), numberField(item[3], "switches"), {} };
        // Splits at the bars, so "OFF|ON" gives two names. A field without a bar gives one, so
        // names holds at least one entry, which the angle formula in the drawing counts on.
        for (size_t from = 0;;) {
            const size_t bar = item[4].find('|', from);
            sw.names.push_back(
                item[4].substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        switches.push_back(std::move(sw));
    }
    struct Label {
        double x, y;
        std::string text;
    };
    std::vector<Label> labels;
    for (const auto& item : listOption(o, "labels", 3, "cx,cy,text"))
        labels.push_back({ numberField(item[0], "labels"), numberField(item[1], "labels"), item[2] });
    o.finish();
    return drawStrip(w, h, 1, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
        source(cr, tolex);
        cairo_paint(cr);
        // Grain: light and dark specks from a fixed sequence seeded by the name.
        uint32_t seed = 2166136261u;
        for (char c : name)
            seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
        // One speck per five square units: 600 by 200 gives 24000. Each takes two steps of the
        // sequence, one for x and one for y.
        for (int k = 0; k < static_cast<int>(f.w * f.h / 5); ++k) {
            seed = seed * 1664525u + 1013904223u;
            const double x = (seed >> 8) % static_cast<uint32_t>(f.w);
            seed = seed * 1664525u + 1013904223u;
            const double y = (seed >> 8) % static_cast<uint32_t>(f.h);
            const bool light = (seed >> 4) & 1;
            cairo_set_source_rgba(cr, light ? 1 : 0, light ? 1 : 0, light ? 1 : 0, light ? 0.06 : 0.22);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
        // The plate with its piping.
        const auto [px, py, pw, ph] = plateRect;
        // The stroke is centred 2.5 outside the plate and 1.6 wide, so it covers 1.7 to 3.3 from
        // the edge and a thin strip of the covering shows between.
        roundedRect(cr, px - 2.5, py - 2.5, pw + 5, ph + 5, 7);
        source(cr, piping);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        roundedRect(cr, px, py, pw, ph, 5);
        verticalGradient(cr, py, py + ph, plate.scaled(1.18), plate.scaled(0.82));
        cairo_fill(cr);
        // The clip holds the brushed lines inside the rounded corners. The restore lifts it,
        // without which labels off the plate would be cut away, and also brings back the line
        // width of 1.6 for the dark edge that follows.
        cairo_save(cr);
        roundedRect(cr, px, py, pw, ph, 5);
        cairo_clip(cr);
        cairo_set_line_width(cr, 1);
        for (int y = static_cast<int>(py); y < static_cast<int>(py + ph); ++y) {
            // The sequence runs on from the grain, so a change in the number of specks changes
            // these lines too.
            seed = seed * 1664525u + 1013904223u;
            const double a = ((seed >> 24) & 0xFF) / 255.0 * 0.08;
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_move_to(cr, px, y + 0.5);
            cairo_line_to(cr, px + pw, y + 0.5);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        roundedRect(cr, px + 0.5, py + 0.5, pw - 1, ph - 1, 5);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_stroke(cr);
        // The left and top edges count as on the plate, the right and bottom do not: a plate at 12
        // and 576 wide holds x = 12 but not 588. Rounded corners are ignored.
        const auto onPlate = [px = px, py = py, pw = pw, ph = ph](double x, double y) {
            return x >= px && x < px + pw && y >= py && y < py + ph;
        };
        // The brand, fitted into its rectangle, with the model beside it.
        if (!brand.empty()) {
            const auto [bx, by, bw, bh] = brandRect;
            qb::draw::FontSpec font { "DejaVu Serif", 100.0f, true, true, false };
            // Measured at 100 px because width grows in step with size. For a 140 by 32 rectangle
            // and a measured 700, the width allows 140 / 700 * 100 * 0.98 = 19.6 and the height
            // 30.4, so 19.6 is taken. A brand of no width falls back to the height instead of
            // dividing by zero.
            const double wide = engine.measure(font, brand).width;
            font.sizePx = static_cast<float>(std::min(bh * 0.95, wide > 0 ? bw / wide * 100.0 * 0.98 : bh));
            const qb::draw::FontMetrics m = engine.metrics(font);
            const double base = by + (bh + m.ascent - m.descent) / 2;
            source(cr, { 0, 0, 0, 0.6 });
            engine.draw(cr, font, brand, bx + 1.2, base + 1.2);
            source(cr, onPlate(bx + bw / 2, by + bh / 2) ? ink : brandColor);
            engine.draw(cr, font, brand, bx, base);
            if (!model.empty()) {
                // The model is not counted when the brand is fitted, so it may run past the
                // brand's rectangle.
                const qb::draw::FontSpec small { "DejaVu Sans", font.sizePx * 0.5f, true, false, false };
                source(cr, accent);
                engine.draw(
                    cr, small, model, bx + engine.measure(font, brand).width + font.sizePx * 0.3, base);
            }
        }
        // Knob scales: numbers 0..n-1 with long marks, short marks between them.
        const qb::draw::FontSpec numberFont { "DejaVu Sans", 7.0f, true, false, false };
        for (const Place& scale : scales) {
            const double cx = scale.x, cy = scale.y;
            const Rgba c = onPlate(cx, cy) ? ink : brandColor;
            source(cr, c);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            // Eleven numbers give 20 steps and 21 marks, the even ones long. From -150 to 150 a
            // step is 15 degrees, so k = 10 stands at 0 and carries the number 5.
            const int marks = 2 * (scaleNumbers - 1);
            for (int k = 0; k <= marks; ++k) {
                const double a = scaleStart + k * (scaleEnd - scaleStart) / marks;
                const bool major = k % 2 == 0;
                double x0, y0, x1, y1;
                // Long and short marks end on the same circle and differ at the inner end: for
                // radius 30 they run from 20 to 24 and from 21.5 to 24.
                polar(cx, cy, scaleRadius - (major ? 10 : 8.5), a, x0, y0);
                polar(cx, cy, scaleRadius - 6, a, x1, y1);
                cairo_set_line_width(cr, major ? 1.4 : 0.9);
                cairo_move_to(cr, x0, y0);
                cairo_line_to(cr, x1, y1);
                cairo_stroke(cr);
                if (major) {
                    double tx, ty;
                    polar(cx, cy, scaleRadius, a, tx, ty);
                    textAt(cr, std::to_string(k / 2), numberFont, tx, ty, c);
                }
            }
        }
        // Switch positions: a mark and the position's name at each.
        for (const Switch& sw : switches) {
            const double cx = sw.x, cy = sw.y, start = sw.start, end = sw.end;
            const std::vector<std::string>& names = sw.names;
            const Rgba c = onPlate(cx, cy) ? ink : brandColor;
            for (size_t k = 0; k < names.size(); ++k) {
                // Three names from -30 to 30 stand at -30, 0 and 30. A single name takes the start
                // angle, which avoids a division by zero.
                const double a = names.size() > 1 ? start + k * (end - start) / (names.size() - 1) : start;
                double x0, y0, x1, y1;
                polar(cx, cy, scaleRadius - 10, a, x0, y0);
                polar(cx, cy, scaleRadius - 5, a, x1, y1);
                source(cr, c);
                cairo_set_line_width(cr, 1.4);
                cairo_move_to(cr, x0, y0);
                cairo_line_to(cr, x1, y1);
                cairo_stroke(cr);
                const double half = engine.measure(numberFont, names[k]).width / 2;
                double tx, ty;
                // A wide name at the side would reach back over its mark, so its centre moves out
                // by up to half its width: with radius 30 and half 12, to 42 at 90 degrees, 36 at
                // 30 and 30 at 0.
                polar(cx, cy, scaleRadius + half * std::abs(std::sin(a * M_PI / 180.0)), a, tx, ty);
                textAt(cr, names[k], numberFont, tx, ty, c);
            }
        }
        const qb::draw::FontSpec labelFont { "DejaVu Sans", static_cast<float>(labelSize), true, false,
            false };
        for (const Label& label : labels)
            textAt(cr, label.text, labelFont, label.x, label.y, onPlate(label.x, label.y) ? ink : brandColor);
    });
}

} // namespace qb::resgen::detail
