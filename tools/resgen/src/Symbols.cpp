// The line-art symbols buttons and icons carry.

#include "DrawKit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace qb::resgen::detail {

namespace {

const std::set<std::string>& glyphNames()
{
    static const std::set<std::string> names { "none", "phase", "hpf", "power", "link", "close", "minimise",
        "file", "down", "right", "folder", "square", "mix", "setting", "analog", "line", "optical", "coax",
        "headphones", "reverb", "strip", "amp", "app" };
    return names;
}

} // namespace

void glyph(cairo_t* cr, const std::string& name, double x, double y, double w, double h, bool lit)
{
    const double s = std::min(w, h);
    const double cx = x + w / 2, cy = y + h / 2;
    const double lw = std::max(1.2, s / 9);
    cairo_save(cr);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (name == "phase") {
        const double r = s * 0.30;
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - r * 1.05, cy + r * 1.05);
        cairo_line_to(cr, cx + r * 1.05, cy - r * 1.05);
        cairo_stroke(cr);
    } else if (name == "hpf") {
        // A high-pass response: rising from the lower left, flat to the right.
        const double l = cx - s * 0.38, r = cx + s * 0.38, t = cy - s * 0.18, b = cy + s * 0.30;
        cairo_move_to(cr, l, b);
        cairo_curve_to(cr, l + s * 0.14, t + s * 0.05, l + s * 0.22, t, l + s * 0.40, t);
        cairo_line_to(cr, r, t);
        cairo_stroke(cr);
    } else if (name == "power") {
        const double r = s * 0.30;
        cairo_arc(cr, cx, cy + s * 0.03, r, -M_PI / 2 + 0.75, 3 * M_PI / 2 - 0.75);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy - r * 1.15);
        cairo_line_to(cr, cx, cy - r * 0.05);
        cairo_stroke(cr);
    } else if (name == "link") {
        // Two chain links at an angle.
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, -M_PI / 4);
        const double lwid = s * 0.42, lh = s * 0.24;
        roundedRect(cr, -lwid + s * 0.07, -lh / 2, lwid, lh, lh / 2);
        cairo_stroke(cr);
        roundedRect(cr, -s * 0.07, -lh / 2, lwid, lh, lh / 2);
        cairo_stroke(cr);
    } else if (name == "close") {
        const double d = s * 0.22;
        cairo_move_to(cr, cx - d, cy - d);
        cairo_line_to(cr, cx + d, cy + d);
        cairo_move_to(cr, cx + d, cy - d);
        cairo_line_to(cr, cx - d, cy + d);
        cairo_stroke(cr);
    } else if (name == "minimise") {
        cairo_move_to(cr, cx - s * 0.22, cy + s * 0.18);
        cairo_line_to(cr, cx + s * 0.22, cy + s * 0.18);
        cairo_stroke(cr);
    } else if (name == "file") {
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, cx - s * 0.24, cy + i * s * 0.2);
            cairo_line_to(cr, cx + s * 0.24, cy + i * s * 0.2);
        }
        cairo_stroke(cr);
    } else if (name == "down") {
        cairo_move_to(cr, cx - s * 0.24, cy - s * 0.1);
        cairo_line_to(cr, cx + s * 0.24, cy - s * 0.1);
        cairo_line_to(cr, cx, cy + s * 0.16);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (name == "right") {
        cairo_move_to(cr, cx - s * 0.1, cy - s * 0.24);
        cairo_line_to(cr, cx - s * 0.1, cy + s * 0.24);
        cairo_line_to(cr, cx + s * 0.16, cy);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (name == "folder") {
        const double l = cx - s * 0.3, r = cx + s * 0.3, t = cy - s * 0.2, b = cy + s * 0.22;
        cairo_move_to(cr, l, b);
        cairo_line_to(cr, l, t);
        cairo_line_to(cr, l + s * 0.2, t);
        cairo_line_to(cr, l + s * 0.27, t + s * 0.08);
        cairo_line_to(cr, r, t + s * 0.08);
        cairo_line_to(cr, r, b);
        cairo_close_path(cr);
        cairo_stroke(cr);
    } else if (name == "square") {
        const double d = s * 0.26;
        cairo_rectangle(cr, cx - d, cy - d, 2 * d, 2 * d);
        if (lit)
            cairo_fill_preserve(cr);
        cairo_stroke(cr);
    } else if (name == "mix") {
        // Three little faders at different heights.
        for (int i = -1; i <= 1; ++i) {
            const double fx = cx + i * s * 0.26;
            cairo_move_to(cr, fx, cy - s * 0.3);
            cairo_line_to(cr, fx, cy + s * 0.3);
            cairo_stroke(cr);
            const double fy = cy + (i == 0 ? -0.14 : (i < 0 ? 0.1 : -0.02)) * s;
            cairo_rectangle(cr, fx - s * 0.09, fy - s * 0.06, s * 0.18, s * 0.12);
            cairo_fill(cr);
        }
    } else if (name == "setting") {
        // A gear: a ring with eight teeth.
        const double r = s * 0.2;
        for (int i = 0; i < 8; ++i) {
            double x0, y0, x1, y1;
            polar(cx, cy, r, i * 45, x0, y0);
            polar(cx, cy, r * 1.6, i * 45, x1, y1);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
        }
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_stroke(cr);
    } else if (name == "analog") {
        // A jack socket: ring and tip.
        cairo_arc(cr, cx, cy, s * 0.32, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.12, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (name == "line") {
        // A sine wave.
        cairo_move_to(cr, cx - s * 0.4, cy);
        for (int i = 1; i <= 16; ++i) {
            const double t = i / 16.0;
            cairo_line_to(cr, cx - s * 0.4 + t * s * 0.8, cy - std::sin(t * 2 * M_PI) * s * 0.25);
        }
        cairo_stroke(cr);
    } else if (name == "optical") {
        // An optical socket: a square with a lit dot.
        const double d = s * 0.3;
        roundedRect(cr, cx - d, cy - d, 2 * d, 2 * d, d * 0.3);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.1, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (name == "coax") {
        cairo_arc(cr, cx, cy, s * 0.32, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.18, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.05, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (name == "headphones") {
        const double r = s * 0.3;
        cairo_arc(cr, cx, cy + s * 0.02, r, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        roundedRect(cr, cx - r - s * 0.08, cy, s * 0.16, s * 0.26, s * 0.05);
        cairo_fill(cr);
        roundedRect(cr, cx + r - s * 0.08, cy, s * 0.16, s * 0.26, s * 0.05);
        cairo_fill(cr);
    } else if (name == "reverb") {
        // Arcs spreading from a point: the reflections.
        for (int i = 1; i <= 3; ++i) {
            cairo_arc(cr, cx - s * 0.3, cy, s * 0.18 * i, -M_PI / 3.2, M_PI / 3.2);
            cairo_stroke(cr);
        }
    } else if (name == "strip") {
        // An EQ curve over a baseline.
        cairo_move_to(cr, cx - s * 0.38, cy + s * 0.05);
        cairo_curve_to(cr, cx - s * 0.15, cy + s * 0.05, cx - s * 0.15, cy - s * 0.3, cx, cy - s * 0.3);
        cairo_curve_to(
            cr, cx + s * 0.15, cy - s * 0.3, cx + s * 0.12, cy + s * 0.25, cx + s * 0.38, cy + s * 0.2);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - s * 0.38, cy + s * 0.33);
        cairo_line_to(cr, cx + s * 0.38, cy + s * 0.33);
        cairo_stroke(cr);
    } else if (name == "amp") {
        // An amplifier head: cabinet, grille lines and two knobs.
        roundedRect(cr, cx - s * 0.38, cy - s * 0.26, s * 0.76, s * 0.52, s * 0.06);
        cairo_stroke(cr);
        for (int i = 0; i < 2; ++i) {
            cairo_arc(cr, cx - s * 0.18 + i * s * 0.36, cy - s * 0.08, s * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        cairo_move_to(cr, cx - s * 0.3, cy + s * 0.12);
        cairo_line_to(cr, cx + s * 0.3, cy + s * 0.12);
        cairo_stroke(cr);
    } else if (name == "app") {
        // The application's mark: a fader and a knob side by side.
        cairo_move_to(cr, cx - s * 0.18, cy - s * 0.32);
        cairo_line_to(cr, cx - s * 0.18, cy + s * 0.32);
        cairo_stroke(cr);
        roundedRect(cr, cx - s * 0.28, cy + s * 0.02, s * 0.2, s * 0.12, s * 0.02);
        cairo_fill(cr);
        cairo_arc(cr, cx + s * 0.17, cy - s * 0.08, s * 0.16, 0, 2 * M_PI);
        cairo_stroke(cr);
        double px, py;
        polar(cx + s * 0.17, cy - s * 0.08, s * 0.16, 40, px, py);
        cairo_move_to(cr, cx + s * 0.17, cy - s * 0.08);
        cairo_line_to(cr, px, py);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

std::string glyphOption(Options& o)
{
    const std::string g = o.text("glyph", "none");
    if (!glyphNames().count(g))
        throw Failure { "unknown glyph \"" + g + "\"" };
    return g;
}

} // namespace qb::resgen::detail
