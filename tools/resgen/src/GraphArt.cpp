// Graph art: a perspective chart grid, text strips and value tags.

#include "DrawKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/draw/TextEngine.h"

namespace qb::resgen::detail {

namespace {

void leftText(
    cairo_t* cr, const std::string& text, double size, bool bold, double x, double y, const Rgba& color)
{
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    const qb::draw::FontSpec font { "DejaVu Sans", static_cast<float>(size), bold, false, false };
    source(cr, color);
    engine.draw(cr, font, text, x, y + engine.metrics(font).ascent);
}

double textWidth(const std::string& text, double size, bool bold)
{
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    const qb::draw::FontSpec font { "DejaVu Sans", static_cast<float>(size), bold, false, false };
    return engine.measure(font, text).width;
}

// A time span in seconds as a short label: "250ms", "2s", "2.5s".
std::string timeLabel(double seconds)
{
    char text[32];
    if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%dms", static_cast<int>(std::lround(seconds * 1000)));
    else if (std::fabs(seconds - std::round(seconds)) < 1e-9)
        std::snprintf(text, sizeof text, "%ds", static_cast<int>(std::lround(seconds)));
    else
        std::snprintf(text, sizeof text, "%.1fs", seconds);
    return text;
}

} // namespace

// A time axis along a floor that recedes up and to the right, a level axis on the left wall
// and a frequency axis in depth (20 Hz at the front, 20 kHz at the back, logarithmic), one
// frame per time span.
qb::draw::Image perspectiveGrid(Options& o)
{
    const auto [w, h] = o.size();
    const std::vector<double> origin = numberList(o.text("origin", "39,293"), 2, "origin");
    const double width = o.integer("width", 280, 1, 4096);
    const double height = o.integer("height", 84, 1, 4096);
    const double depth = o.integer("depth", 90, 0, 4096);
    const double lowest = o.integer("levels", -60, -200, -1);
    std::vector<double> spans;
    for (const std::string& s : splitList(o.text("spans", "1"), ','))
        spans.push_back(numberList(s, 1, "spans")[0]);
    const Rgba color = o.color("color", "#08121c");
    const Rgba lineColor = o.color("line", "#28465f");
    const Rgba textColor = o.color("text", "#86a9c8");
    o.finish();
    for (double s : spans)
        if (!(s > 0))
            throw Failure { "spans must be positive seconds" };
    const double x0 = origin[0], y0 = origin[1];
    return drawStrip(w, h, static_cast<int>(spans.size()), color, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const double span = spans[static_cast<size_t>(f.index)];
        cairo_set_line_width(cr, 1);
        // Floor and left wall.
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x0 + width, y0);
        cairo_line_to(cr, x0 + width + depth, y0 - depth);
        cairo_line_to(cr, x0 + depth, y0 - depth);
        cairo_close_path(cr);
        source(cr, color.scaled(1.6));
        cairo_fill(cr);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x0, y0 - height);
        cairo_line_to(cr, x0 + depth, y0 - height - depth);
        cairo_line_to(cr, x0 + depth, y0 - depth);
        cairo_close_path(cr);
        source(cr, color.scaled(1.3));
        cairo_fill(cr);
        // Time lines on the floor: a "nice" labelled step of at most five divisions, with a
        // fainter line halfway.
        double step = span;
        for (double s : { 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0, 10.0, 20.0 }) {
            if (span / s <= 5.0 + 1e-9) {
                step = s;
                break;
            }
        }
        const double labelSize = 8;
        for (int k = 0; k * step / 2 <= span + 1e-9; ++k) {
            const double x = std::floor(x0 + k * step / 2 / span * width) + 0.5;
            source(cr, k % 2 == 0 ? lineColor : lineColor.scaled(0.7));
            cairo_move_to(cr, x, y0 + 0.5);
            cairo_line_to(cr, x + depth, y0 - depth + 0.5);
            cairo_stroke(cr);
            if (k % 2 != 0)
                continue;
            const std::string label = k == 0 ? "0" : timeLabel(k / 2 * step);
            const double tw = textWidth(label, labelSize, false);
            leftText(cr, label, labelSize, false, std::clamp(x - tw / 2, 0.0, f.w - tw), y0 + 3, textColor);
        }
        // Frequency lines across the floor and up the back of the wall.
        for (const auto& [hz, label] : { std::pair { 20.0, "20" }, std::pair { 100.0, "100" },
                 std::pair { 1000.0, "1k" }, std::pair { 10000.0, "10k" }, std::pair { 20000.0, "20k" } }) {
            const double d = std::round(std::log(hz / 20.0) / std::log(1000.0) * depth);
            source(cr, lineColor);
            cairo_move_to(cr, x0 + d, y0 - d + 0.5);
            cairo_line_to(cr, x0 + width + d, y0 - d + 0.5);
            cairo_stroke(cr);
            cairo_move_to(cr, x0 + d + 0.5, y0 - d);
            cairo_line_to(cr, x0 + d + 0.5, y0 - d - height);
            cairo_stroke(cr);
            leftText(cr, label, labelSize, false, x0 + width + d + 4, y0 - d - 5, textColor);
        }
        leftText(cr, "Hz", labelSize, true, x0 + width + depth + 4, y0 - depth - 16, textColor);
        // Level lines on the wall and the back.
        for (double db = lowest; db <= 0; db += 20) {
            const double y = std::floor(y0 - (db - lowest) / -lowest * height) + 0.5;
            source(cr, lineColor);
            cairo_move_to(cr, x0, y);
            cairo_line_to(cr, x0 + depth, y - depth);
            cairo_line_to(cr, x0 + depth + width, y - depth);
            cairo_stroke(cr);
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(db));
            leftText(
                cr, text, labelSize, false, x0 - 4 - textWidth(text, labelSize, false), y - 5, textColor);
        }
        leftText(cr, "dB", labelSize, true, x0 - 16, y0 - height - 16, textColor);
        // The box's edges.
        source(cr, lineColor.scaled(1.6));
        cairo_rectangle(cr, x0 + depth + 0.5, y0 - depth - height + 0.5, width, height);
        cairo_stroke(cr);
        cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
        cairo_line_to(cr, x0 + width + 0.5, y0 + 0.5);
        cairo_line_to(cr, x0 + width + depth + 0.5, y0 - depth + 0.5);
        cairo_stroke(cr);
        cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
        cairo_line_to(cr, x0 + 0.5, y0 - height + 0.5);
        cairo_line_to(cr, x0 + depth + 0.5, y0 - height - depth + 0.5);
        cairo_stroke(cr);
    });
}

// One text per frame ("a|b|c"), centred, on an optional plate.
qb::draw::Image textStrip(Options& o)
{
    const auto [w, h] = o.size();
    const std::vector<std::string> texts = splitList(o.text("texts", ""), '|');
    const std::string font = o.text("font", "DejaVu Sans");
    const Rgba color = o.color("color", "#d8e4ee");
    const auto plate = o.colorOrNone("plate", "none");
    const int bold = o.integer("bold", 0, 0, 1);
    o.finish();
    return drawStrip(w, h, static_cast<int>(texts.size()), std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        if (plate)
            drawPlate(f, *plate);
        const std::string& text = texts[static_cast<size_t>(f.index)];
        const double size = std::min(f.h * 0.72, f.w / (std::max<size_t>(text.size(), 1) * 0.62));
        centredText(cr, text, font, size, bold != 0, f.w / 2, f.h / 2, color);
    });
}

// A handle's tag: the label text, a recessed box for the value and the pin that marks the
// handle's place. Frames: normal, selected, inactive (dimmed).
qb::draw::Image valueTag(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 2, 1, 3);
    const std::string label = o.text("label", "");
    const std::vector<double> box = numberList(o.text("box", "0,0,0,0"), 4, "box");
    const std::vector<double> pin = numberList(o.text("pin", "0,0"), 2, "pin");
    const Rgba color = o.color("color", "#2b5f8a");
    const Rgba selected = o.color("selected", "#ccff00");
    o.finish();
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const bool isSelected = f.index == 1;
        const auto paint = [&] {
            // The body reaches down to the value box; a pin below it hangs on a stem.
            const double bodyBottom = std::min(f.h, box[3] + 2);
            const Rgba body = isSelected ? color.mixed(selected, 0.35) : color;
            roundedRect(cr, 0.5, 0.5, f.w - 1, bodyBottom - 1, 2);
            verticalGradient(cr, 0, bodyBottom, body.scaled(1.35), body.scaled(0.8));
            cairo_fill_preserve(cr);
            source(cr, isSelected ? selected : body.scaled(0.45));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (pin[1] >= bodyBottom) {
                source(cr, isSelected ? selected : body.scaled(1.6));
                cairo_move_to(cr, pin[0] + 0.5, bodyBottom);
                cairo_line_to(cr, pin[0] + 0.5, pin[1] + 1);
                cairo_stroke(cr);
            }
            cairo_rectangle(cr, pin[0] - 1, pin[1] - 1, 3, 3);
            source(cr, isSelected ? selected : Rgba { 0.95, 0.95, 0.95, 1 });
            cairo_fill(cr);
            // The value box, dark and recessed.
            cairo_rectangle(cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
            source(cr, { 0.02, 0.04, 0.07, 1 });
            cairo_fill(cr);
            // The name beside the box where it fits, else above it.
            const double size = 8;
            const Rgba ink = isSelected ? Rgba { 1, 1, 1, 1 } : Rgba { 0.86, 0.9, 0.94, 1 };
            if (box[0] >= textWidth(label, size, true) + 6)
                leftText(cr, label, size, true, 6, (box[1] + box[3]) / 2 - 5, ink);
            else
                leftText(cr, label, size, true, (f.w - textWidth(label, size, true)) / 2, -1, ink);
        };
        if (f.index == 2)
            faded(cr, 0.4, paint);
        else
            paint();
    });
}

} // namespace qb::resgen::detail
