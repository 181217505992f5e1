// Buttons and lamps: lit push buttons, round LEDs and the mixer application's button strips.

#include "DrawKit.h"

#include <algorithm>
#include <string>

namespace qb::resgen::detail {

namespace {

// The face of a console button: a bevelled cap, dark when off, glowing in `lit` when on,
// sunk by a pixel when pressed.
void buttonFace(cairo_t* cr, double w, double h, bool tab, bool on, bool pressed, const Rgba& body,
    const Rgba& lit, const std::string& glyphName, const std::string& label, const std::string& font)
{
    // The corner radius follows the shorter side, so wide and tall caps keep the same look.
    const double r = tab ? std::min(w, h) * 0.22 : std::min(w, h) * 0.16;
    // Everything drawn on the cap adds `dy`; the shadow does not, so a pressed cap sinks into a
    // shadow that stays put.
    const double dy = pressed ? 1 : 0;
    // Only lays the path; the caller fills or strokes it. It is called anew for shadow, cap and
    // glow because a plain fill or stroke clears the path.
    const auto shape = [&](double x, double y, double bw, double bh) {
        if (!tab) {
            roundedRect(cr, x, y, bw, bh, r);
            return;
        }
        // A tab rounds only its top corners and keeps square feet. cairo_arc joins the current
        // point to the start of its arc, so the left side and the top edge need no line of their
        // own, and closing the path draws the bottom edge.
        cairo_new_sub_path(cr);
        cairo_move_to(cr, x, y + bh);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_arc(cr, x + bw - r, y + r, r, 3 * M_PI / 2, 2 * M_PI);
        cairo_line_to(cr, x + bw, y + bh);
        cairo_close_path(cr);
    };
    // Shadow under the cap, smaller when pressed.
    shape(0.5, 1.5, w - 1, h - 1.5);
    source(cr, { 0, 0, 0, pressed ? 0.35 : 0.6 });
    cairo_fill(cr);
    // Two rows are held back so that the sunk cap still fits: its outline ends at 0.5 + 1 + (h -
    // 2) = h - 0.5, and half the one-pixel stroke reaches exactly h. The half-pixel offsets also
    // put that stroke on whole pixels.
    const double fh = h - 2;
    shape(0.5, 0.5 + dy, w - 1, fh);
    if (on) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, dy, 0, dy + fh);
        const Rgba top = lit.mixed({ 1, 1, 1, 1 }, 0.25), bottom = lit.scaled(pressed ? 0.5 : 0.62);
        cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, 1);
        cairo_set_source(cr, p);
        // The context holds its own reference to the pattern, so ours can be dropped before the
        // fill.
        cairo_pattern_destroy(p);
    } else {
        // Pressed: sunk and in shadow, lit from below rather than above.
        const Rgba face = pressed ? body.scaled(0.6) : body;
        // Together with the 0.6 above, a pressed cap runs from 0.48 of the body colour at the top
        // to 0.66 at the bottom, against 1.45 to 0.7 when it is up.
        verticalGradient(
            cr, dy, dy + fh, face.scaled(pressed ? 0.8 : 1.45), face.scaled(pressed ? 1.1 : 0.7));
    }
    // Keeps the path, as the outline below strokes the same shape.
    cairo_fill_preserve(cr);
    source(cr, on ? lit.scaled(0.35) : Rgba { 0.05, 0.05, 0.06, 1 });
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Top highlight line of the cap.
    cairo_move_to(cr, r, 1.5 + dy);
    cairo_line_to(cr, w - r, 1.5 + dy);
    cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.55 : (pressed ? 0.08 : 0.22));
    cairo_stroke(cr);
    if (on) {
        // The lamp's glow in the middle of the cap.
        cairo_pattern_t* glow
            = cairo_pattern_create_radial(w / 2, dy + fh / 2, 0, w / 2, dy + fh / 2, std::max(w, fh) * 0.6);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.3);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(cr, glow);
        // Filling the cap's own shape confines the glow to it, though the gradient's radius can
        // reach past the edges.
        shape(0.5, 0.5 + dy, w - 1, fh);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    const Rgba ink = on ? Rgba { 1, 1, 1, 1 } : lit.mixed({ 0.62, 0.64, 0.68, 1 }, 0.7);
    const Rgba shade = on ? lit.scaled(0.3).withAlpha(0.8) : Rgba { 0, 0, 0, 0.7 };
    // The first pass lays a shade 0.8 pixel lower and the second puts the ink over it; swapped,
    // the shade would cover the ink.
    for (int pass = 0; pass < 2; ++pass) {
        const double off = pass == 0 ? 1 : 0;
        source(cr, pass == 0 ? shade : ink);
        glyph(cr, glyphName, 2, 1 + dy + off * 0.8, w - 4, fh - 2, on);
        if (!label.empty()) {
            // Half the cap's height, or less where the text needs it, reckoning 0.62 of the size
            // per character. A 40x24 cap has fh 22: four characters give min(11, 12.5) = 11, eight
            // give 36 / 5.36 = 6.7. The floor of 6 wins over the fit.
            const double size = std::max(6.0, std::min(fh * 0.5, (w - 4) / (label.size() * 0.62 + 0.4)));
            centredText(cr, label, font, size, true, w / 2, dy + fh / 2 + off * 0.8, pass == 0 ? shade : ink);
        }
    }
}

} // namespace

// Draws one cap per frame, with the lamp as a bar above the label; the frame count decides which
// states the strip holds.
qb::draw::Image button(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 2, 1, 4);
    const Rgba lit = o.color("color", "#ff9a2a");
    const Rgba bodyColor = o.color("body", "#3b3f46");
    const std::string label = o.text("label", "");
    const std::string font = o.text("font", "DejaVu Sans");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        // One frame: off. Two: off, on. Three: off, lit and pressed, lit. Four: off, off pressed,
        // on, on pressed. With three, 3 / 2 rounds down to 1, which is why the middle frame is lit
        // already.
        const bool on = frames >= 2 && f.index >= frames / 2;
        const bool pressed = (frames == 4 && f.index % 2 == 1) || (frames == 3 && f.index == 1);
        const double r = std::min(f.w, f.h) * 0.18;
        const double dy = pressed ? 1 : 0;
        roundedRect(cr, 1, 2, f.w - 2, f.h - 2, r);
        source(cr, { 0, 0, 0, pressed ? 0.25 : 0.5 });
        cairo_fill(cr);
        roundedRect(cr, 0.5, 0.5 + dy, f.w - 1, f.h - 2, r);
        const Rgba face = pressed ? bodyColor.scaled(0.8) : bodyColor;
        // The gradient spans the whole frame and does not move with `dy`; a pressed cap differs by
        // its darker face and its position.
        verticalGradient(cr, 0, f.h, face.scaled(1.5), face.scaled(0.75));
        cairo_fill_preserve(cr);
        source(cr, bodyColor.scaled(0.4));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The lamp: a bar across the top, glowing when lit.
        const double lw = f.w * 0.55, lh = std::max(2.0, f.h * 0.12);
        // Placed with `dy`, so the bar and the label, which is centred between the bar and the
        // bottom edge, sink with the cap.
        const double lx = (f.w - lw) / 2, ly = f.h * 0.16 + dy;
        if (on) {
            cairo_pattern_t* glow
                = cairo_pattern_create_radial(f.w / 2, ly + lh / 2, 0, f.w / 2, ly + lh / 2, lw * 0.7);
            cairo_pattern_add_color_stop_rgba(glow, 0, lit.r, lit.g, lit.b, 0.55);
            cairo_pattern_add_color_stop_rgba(glow, 1, lit.r, lit.g, lit.b, 0);
            cairo_set_source(cr, glow);
            // The glow fills the cap's outline again, so its light does not spill onto the
            // background. The bar is drawn afterwards to stay crisp on top.
            roundedRect(cr, 0.5, 0.5 + dy, f.w - 1, f.h - 2, r);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
        roundedRect(cr, lx, ly, lw, lh, lh / 2);
        source(cr, on ? lit.mixed({ 1, 1, 1, 1 }, 0.35) : lit.scaled(0.22));
        cairo_fill(cr);
        const Rgba textColor = on ? Rgba { 1, 1, 1, 1 } : Rgba { 0.72, 0.74, 0.78, 1 };
        // At most 0.32 of the height, shrunk for long labels but not below 6: on a 40x20 frame
        // four characters give min(6.4, 40 / 3.48 = 11.5) = 6.4.
        centredText(cr, label, font, std::max(6.0, std::min(f.h * 0.32, f.w / (label.size() * 0.62 + 1))),
            true, f.w / 2, (ly + lh + f.h) / 2 + dy - 1, textColor);
    });
}

// Draws the same lamp in each frame and varies only its brightness, so two frames make an on/off
// light and more make a dimmable one.
qb::draw::Image led(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 2, 1, 256);
    const Rgba color = o.color("color", "#ff3b2f");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const double cx = f.w / 2, cy = f.h / 2, r = std::min(f.w, f.h) / 2 - 0.5;
        // A strip of one frame has no progression to follow and shows the lamp fully lit.
        const double level = frames > 1 ? f.t() : 1.0;
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        source(cr, { 0.08, 0.08, 0.09, 1 });
        cairo_fill(cr);
        // The floor of 0.2 keeps the lamp's colour visible when it is dark; at level 1 the factor
        // is 1.
        const Rgba lamp = color.scaled(0.2 + 0.8 * level);
        // The bright centre sits up and to the left, as if lit from there. Its offset, about 0.42
        // r, stays inside the 0.8 r end circle, so the gradient covers the whole lamp.
        cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r * 0.8);
        const Rgba hot = lamp.mixed({ 1, 1, 1, 1 }, 0.5 * level);
        cairo_pattern_add_color_stop_rgba(p, 0, hot.r, hot.g, hot.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, lamp.r, lamp.g, lamp.b, 1);
        cairo_set_source(cr, p);
        // The lamp is smaller than the dark disc beneath, which stays visible as a rim.
        cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    });
}

// Button strips in the application's row order. Toggle: 0 off, 1 on, 2 pressed, 3 disabled;
// push: 0 normal, 1 (not used, drawn as normal), 2 pressed, 3 disabled.
qb::draw::Image stripButton(Options& o)
{
    const auto [w, h] = o.size();
    // With three rows the strip ends at pressed and has no disabled state.
    const int rows = o.integer("rows", 3, 3, 4);
    const std::string mode = o.text("mode", "toggle");
    const std::string shape = o.text("shape", "rect");
    const Rgba lit = o.color("color", "#109bbe");
    const Rgba body = o.color("body", "#3a3d43");
    const std::string label = o.text("label", "");
    const std::string font = o.text("font", "DejaVu Sans");
    const std::string g = glyphOption(o);
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    // Unknown words are refused before drawing, so the code below can treat anything but "toggle"
    // as push and anything but "tab" as rect.
    if (mode != "toggle" && mode != "push")
        throw Failure { "mode must be toggle or push" };
    if (shape != "rect" && shape != "tab")
        throw Failure { "shape must be rect or tab" };
    const bool toggle = mode == "toggle";
    return drawStrip(w, h, rows, background, [&](const Frame& f) {
        // A push strip still spends row 1 on a normal cap, which keeps pressed and disabled at
        // rows 2 and 3 in both modes.
        const bool on = toggle && f.index == 1;
        const bool pressed = f.index == 2;
        const auto paint
            = [&] { buttonFace(f.cr, f.w, f.h, shape == "tab", on, pressed, body, lit, g, label, font); };
        // Row 3 is neither on nor pressed, so disabled is the normal cap painted through `faded`.
        if (f.index == 3)
            faded(f.cr, 0.38, paint);
        else
            paint();
    });
}

} // namespace qb::resgen::detail
