// The mixer application's window pieces: list-row bands, scroll-bar pieces, title-band pieces
// and icons.

#include "DrawKit.h"

#include <algorithm>
#include <string>

namespace qb::resgen::detail {

namespace {

// A light line along the top edge and a dark one along the bottom: a surface lit from above.
void litEdges(cairo_t* cr, double w, double h, double light, double dark)
{
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, 0.5);
    cairo_line_to(cr, w, 0.5);
    cairo_set_source_rgba(cr, 1, 1, 1, light);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, h - 0.5);
    cairo_line_to(cr, w, h - 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, dark);
    cairo_stroke(cr);
}

} // namespace

// List-row bands: 0 a plain row, 1 highlighted, 2 highlighted without focus.
qb::draw::Image listRow(Options& o)
{
    const auto [w, h] = o.size();
    const int bands = o.integer("bands", 2, 2, 3);
    const Rgba color = o.color("color", "#1b1c1f");
    const Rgba highlight = o.color("highlight", "#109bbe");
    const Rgba idle = o.color("idle", "#4a4d52");
    o.finish();
    return drawStrip(w, h, bands, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const Rgba c = f.index == 0 ? color : (f.index == 1 ? highlight : idle);
        verticalGradient(cr, 0, f.h, c.scaled(1.25), c.scaled(0.8));
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        litEdges(cr, f.w, f.h, 0.12, 0.5);
    });
}

// Scroll-bar arrows: two bands, normal and pressed.
qb::draw::Image scrollArrow(Options& o)
{
    const auto [w, h] = o.size();
    const std::string direction = o.text("direction", "up");
    const Rgba body = o.color("body", "#3a3d43");
    const Rgba ink = o.color("color", "#c8ccd2");
    o.finish();
    if (direction != "up" && direction != "down")
        throw Failure { "direction must be up or down" };
    return drawStrip(w, h, 2, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const bool pressed = f.index == 1;
        roundedRect(cr, 0.5, 0.5, f.w - 1, f.h - 1, 2);
        const Rgba face = pressed ? body.scaled(0.7) : body;
        verticalGradient(cr, 0, f.h, face.scaled(1.4), face.scaled(0.75));
        cairo_fill_preserve(cr);
        source(cr, { 0.05, 0.05, 0.06, 1 });
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        const double cx = f.w / 2 + (pressed ? 0.5 : 0), cy = f.h / 2 + (pressed ? 0.5 : 0);
        const double d = std::min(f.w, f.h) * 0.28, s = direction == "up" ? -1 : 1;
        cairo_move_to(cr, cx - d, cy - s * d * 0.5);
        cairo_line_to(cr, cx + d, cy - s * d * 0.5);
        cairo_line_to(cr, cx, cy + s * d * 0.6);
        cairo_close_path(cr);
        source(cr, pressed ? ink.scaled(1.2) : ink);
        cairo_fill(cr);
    });
}

// Scroll-bar handle pieces, stretched to the bar's width: top and bottom caps, the grip and
// the fill between them.
qb::draw::Image scrollPart(Options& o)
{
    const auto [w, h] = o.size();
    const std::string part = o.text("part", "fill");
    const Rgba body = o.color("color", "#6d727a");
    o.finish();
    if (part != "top" && part != "bottom" && part != "grip" && part != "fill")
        throw Failure { "part must be top, bottom, grip or fill" };
    return drawStrip(w, h, 1, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        // Lit from the left like a rounded bar.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, f.w, 0);
        const Rgba a = body.scaled(1.4), b = body.scaled(0.7);
        cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, 1);
        if (part == "top" || part == "bottom") {
            const double r = std::min(f.w / 2, f.h);
            cairo_new_sub_path(cr);
            if (part == "top") {
                cairo_move_to(cr, 0, f.h);
                cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
                cairo_arc(cr, f.w - r, r, r, 3 * M_PI / 2, 2 * M_PI);
                cairo_line_to(cr, f.w, f.h);
            } else {
                cairo_move_to(cr, f.w, 0);
                cairo_arc(cr, f.w - r, f.h - r, r, 0, M_PI / 2);
                cairo_arc(cr, r, f.h - r, r, M_PI / 2, M_PI);
                cairo_line_to(cr, 0, 0);
            }
            cairo_close_path(cr);
        } else {
            cairo_rectangle(cr, 0, 0, f.w, f.h);
        }
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        if (part == "grip") {
            cairo_set_line_width(cr, 1);
            for (double y = 1.5; y < f.h - 1; y += 2) {
                cairo_move_to(cr, f.w * 0.25, y);
                cairo_line_to(cr, f.w * 0.75, y);
            }
            cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
            cairo_stroke(cr);
        }
    });
}

// Pieces of a window's title band: the left and right ends are drawn whole, the centre is
// stretched between them.
qb::draw::Image titleBand(Options& o)
{
    const auto [w, h] = o.size();
    const std::string part = o.text("part", "centre");
    const Rgba color = o.color("color", "#2c2f34");
    o.finish();
    if (part != "left" && part != "centre" && part != "right")
        throw Failure { "part must be left, centre or right" };
    return drawStrip(w, h, 1, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        verticalGradient(cr, 0, f.h, color.scaled(1.5), color.scaled(0.75));
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        litEdges(cr, f.w, f.h, 0.25, 0.6);
        if (part != "centre") {
            const double x = part == "left" ? 0.5 : f.w - 0.5;
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x, f.h);
            cairo_set_source_rgba(cr, part == "left" ? 1 : 0, part == "left" ? 1 : 0, part == "left" ? 1 : 0,
                part == "left" ? 0.2 : 0.6);
            cairo_stroke(cr);
        }
    });
}

// An icon: a glyph on a rounded plate. With two frames, frame 0 is the dim (disabled) look
// and frame 1 the lit one.
qb::draw::Image icon(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 2);
    const std::string g = glyphOption(o);
    const Rgba color = o.color("color", "#d8dce2");
    const auto plate = o.colorOrNone("plate", "none");
    const std::string label = o.text("label", "");
    o.finish();
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const bool dim = frames == 2 && f.index == 0;
        const auto paint = [&] {
            if (plate)
                drawPlate(f, *plate);
            const double labelH = label.empty() ? 0 : std::max(7.0, f.h * 0.22);
            source(cr, color);
            glyph(cr, g, 1, 1, f.w - 2, f.h - 2 - labelH, true);
            if (!label.empty())
                centredText(
                    cr, label, "DejaVu Sans", labelH * 0.9, true, f.w / 2, f.h - labelH / 2 - 1, color);
        };
        if (dim)
            faded(cr, 0.35, paint);
        else
            paint();
    });
}

} // namespace qb::resgen::detail
