/*
 * Draws the image of one manifest entry. drawEntry expands the optional variant keys, drawOne
 * picks a drawer by the entry's kind, and the drawer reads its options, calls finish and paints
 * through drawStrip. Options records each key it is asked for, so a drawer has to read everything
 * it knows before finish refuses the rest. drawStrip calls the drawer's callback once per frame,
 * with the origin moved to that frame's top left corner. Errors travel as Failure up to drawOne,
 * which turns them into text with the entry's line and name.
 */
#include "Drawers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "sdk/draw/FrameCode.h"
#include "sdk/draw/TextEngine.h"

namespace qb::resgen {

namespace {

// Channels run from 0 to 1 and are not multiplied by alpha, as cairo's colour calls expect. The
// default is opaque black.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    // Lightens (f above 1) or darkens the colour and leaves alpha alone. The clamp keeps channels
    // in range, for example 0.8 scaled by 1.4 gives 1 and not 1.12, so strong factors push a
    // bright colour towards white.
    Rgba scaled(double f) const
    {
        return { std::clamp(r * f, 0.0, 1.0), std::clamp(g * f, 0.0, 1.0), std::clamp(b * f, 0.0, 1.0), a };
    }
    // Linear blend: t = 0 gives this colour and t = 1 gives o. Alpha is blended too, and nothing
    // is clamped, so t must stay within 0 to 1. A channel of 0.2 mixed halfway with 1 gives 0.6.
    Rgba mixed(const Rgba& o, double t) const
    {
        return { r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t };
    }
    Rgba withAlpha(double alpha) const { return { r, g, b, alpha }; }
};

// The exception of all helpers and drawers here. It does not derive from std::exception, so only a
// handler that names it, as in drawOne and colourFromText, catches it.
struct Failure {
    std::string why;
};

// Reads and checks the options of one entry; every key must be used.
class Options {
public:
    // Keeps only a reference, so the entry must outlive this object.
    explicit Options(const ManifestEntry& e)
        : entry_(e)
    {
    }

    // The size under `key`; without a fallback the key is required.
    std::pair<int, int> size(const char* key = "size", const char* fallback = nullptr)
    {
        // take returns an empty string both for a missing key and for a key without a value, so
        // "size=" is treated as if it were not given.
        std::string v = take(key);
        if (v.empty() && fallback)
            v = fallback;
        if (v.empty())
            throw Failure { std::string(key) + "=WxH is required" };
        // Splits at the first 'x'. In "40x20x3" the second part is "20x3", which number refuses
        // because it must use up the whole text.
        const size_t x = v.find('x');
        if (x == std::string::npos)
            throw Failure { std::string(key) + " must be WxH" };
        const int w = number(v.substr(0, x), key, 1, 4096);
        const int h = number(v.substr(x + 1), key, 1, 4096);
        return { w, h };
    }
    int integer(const char* key, int fallback, int lo, int hi)
    {
        const std::string v = take(key);
        // The fallback is returned without a range check, so lo and hi bind only what the manifest
        // says. Defaults computed by a caller may lie outside them.
        return v.empty() ? fallback : number(v, key, lo, hi);
    }
    double real(const char* key, double fallback, double lo, double hi)
    {
        const std::string v = take(key);
        if (v.empty())
            return fallback;
        double d = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
        // Written as a negation so that NaN, which from_chars accepts and which compares false
        // with everything, is refused too. The pointer check refuses trailing text such as "12px".
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !(d >= lo && d <= hi))
            throw Failure { std::string(key) + " must be a number in [" + std::to_string(lo) + ", "
                + std::to_string(hi) + "]" };
        return d;
    }
    // "x,y" in pixels.
    std::pair<double, double> point(const char* key, std::pair<double, double> fallback)
    {
        const std::string v = take(key);
        if (v.empty())
            return fallback;
        const size_t comma = v.find(',');
        double xy[2] = {};
        for (int i = 0; i < 2; ++i) {
            const size_t from = i == 0 ? 0 : comma + 1;
            const size_t to = i == 0 ? comma : v.size();
            // Without a comma the end position would be npos. The made-up error result avoids
            // parsing such a range, and the test below stops at the error code before it forms a
            // pointer from npos.
            const auto r = comma == std::string::npos
                ? std::from_chars_result { v.data(), std::errc::invalid_argument }
                : std::from_chars(v.data() + from, v.data() + to, xy[i]);
            if (r.ec != std::errc() || r.ptr != v.data() + to || !(std::abs(xy[i]) <= 4096))
                throw Failure { std::string(key) + " must be x,y" };
        }
        return { xy[0], xy[1] };
    }
    std::string text(const char* key, const std::string& fallback)
    {
        const std::string v = take(key);
        return v.empty() ? fallback : v;
    }
    std::optional<Rgba> colorOrNone(const char* key, const char* fallback)
    {
        std::string v = take(key);
        if (v.empty())
            v = fallback;
        // An empty optional is the answer for "no colour", which is different from a colour with
        // alpha 0. The fallback passes through the same tests, so "none" works as a default.
        if (v == "none" || v == "transparent")
            return std::nullopt;
        return parseColor(v, key);
    }
    Rgba color(const char* key, const char* fallback)
    {
        std::string v = take(key);
        // Here "none" is an error, since parseColor does not know the word. Kinds that may go
        // without a colour use colorOrNone.
        return parseColor(v.empty() ? fallback : v, key);
    }
    void finish() const
    {
        // Compares the entry's keys with those asked for so far. A key read after this call would
        // be reported as unknown, so every drawer reads its options first, including those that
        // matter only in some modes.
        for (const auto& [k, v] : entry_.options)
            if (!used_.count(k))
                throw Failure { "unknown option \"" + k + "\" for " + entry_.kind };
    }

    // "#RRGGBB", "#RRGGBBAA", magenta, black or white; Failure naming key otherwise.
    static Rgba parseColor(const std::string& v, const char* key)
    {
        if (v == "magenta")
            return { 1, 0, 1, 1 };
        if (v == "black")
            return { 0, 0, 0, 1 };
        if (v == "white")
            return { 1, 1, 1, 1 };
        if ((v.size() == 7 || v.size() == 9) && v[0] == '#') {
            uint32_t x = 0;
            // Hexadecimal digits of either case are accepted. A stray character stops the parse
            // early, the end check fails, and control falls through to the Failure at the bottom.
            const auto r = std::from_chars(v.data() + 1, v.data() + v.size(), x, 16);
            if (r.ec == std::errc() && r.ptr == v.data() + v.size()) {
                // Brings both lengths to one layout with alpha in the low byte: "#109bbe" becomes
                // 0x109bbeff, whose top byte 0x10 gives red 16 / 255.
                if (v.size() == 7)
                    x = x << 8 | 0xFF;
                return { ((x >> 24) & 0xFF) / 255.0, ((x >> 16) & 0xFF) / 255.0, ((x >> 8) & 0xFF) / 255.0,
                    (x & 0xFF) / 255.0 };
            }
        }
        throw Failure { std::string(key) + " must be #RRGGBB, #RRGGBBAA, magenta, black, white or none" };
    }

private:
    std::string take(const char* key)
    {
        // Recorded even when the key is absent. finish looks only at keys the entry has, so this
        // does no harm, and it marks the key as known to the drawer.
        used_.insert(key);
        const auto it = entry_.options.find(key);
        return it == entry_.options.end() ? std::string() : it->second;
    }
    static int number(const std::string& v, const char* key, int lo, int hi)
    {
        int n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. A value too
        // large for int comes back as an error code and is refused like any other bad number.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < lo || n > hi)
            throw Failure { std::string(key) + " must be a whole number in [" + std::to_string(lo) + ", "
                + std::to_string(hi) + "]" };
        return n;
    }

    const ManifestEntry& entry_;
    // Keys asked for through take; finish holds the entry against this set.
    std::set<std::string> used_;
};

void source(cairo_t* cr, const Rgba& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // A radius above half the shorter side would make the corner arcs cross. A 20 x 6 box asked
    // for radius 5 gets 3 and so becomes a pill; a negative value becomes 0.
    r = std::max(0.0, std::min({ r, w / 2, h / 2 }));
    // Without a new sub-path cairo would draw a line from the current point to the first arc. It
    // also lets callers gather several shapes in one path. The four arcs run clockwise from the
    // top right, and cairo joins them with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom)
{
    // Only y differs between the end points, so the colour is constant along a row. Above y0 and
    // below y1 the end colours carry on, which lets a caller paint an area larger than the
    // gradient.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    // cairo_set_source took its own reference, so the pattern stays alive as long as the context
    // uses it.
    cairo_pattern_destroy(p);
}

// Degrees, 0 up, clockwise.
void polar(double cx, double cy, double r, double deg, double& x, double& y)
{
    // Sine goes to x and minus cosine to y, because y grows downwards. 0 degrees gives (cx, cy -
    // r), 90 gives (cx + r, cy) and -90 gives (cx - r, cy).
    const double a = deg * M_PI / 180.0;
    x = cx + r * std::sin(a);
    y = cy - r * std::cos(a);
}

void centredText(cairo_t* cr, const std::string& text, const std::string& family, double size, bool bold,
    double cx, double cy, const Rgba& color)
{
    // Labels default to an empty text, so callers need not test for it. The source colour is left
    // as it was in that case.
    if (text.empty())
        return;
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    qb::draw::FontSpec font;
    font.family = family;
    font.sizePx = static_cast<float>(size);
    font.bold = bold;
    const qb::draw::TextExtent extent = engine.measure(font, text);
    const qb::draw::FontMetrics m = engine.metrics(font);
    source(cr, color);
    // The y argument is the baseline. Half of ascent minus descent below cy puts the line box's
    // middle on cy: with ascent 10 and descent 2 the baseline is cy + 4 and the box runs from cy -
    // 6 to cy + 6.
    engine.draw(cr, font, text, cx - extent.width / 2, cy + (m.ascent - m.descent) / 2);
}

// What a drawer gets for each frame. The context's origin is the frame's own corner, so w and h
// are the size of one frame and not of the strip.
struct Frame {
    cairo_t* cr;
    double w, h;
    int index, count;
    // Position of the frame from 0 to 1, both ends included: five frames give 0, 0.25, 0.5, 0.75
    // and 1. A single frame gives 0 and avoids a division by zero.
    double t() const { return count > 1 ? static_cast<double>(index) / (count - 1) : 0.0; }
};

using FrameDrawer = std::function<void(const Frame&)>;

// Makes the image of all frames one below the other. The limits are checked before allocating,
// each frame is drawn under its own clip, and a magenta background gets a second pass over the
// pixels.
qb::draw::Image drawStrip(
    int w, int h, int frames, const std::optional<Rgba>& background, const FrameDrawer& draw)
{
    // Widened before the first multiplication, since the product of three ints can exceed 32 bits.
    if (static_cast<int64_t>(w) * h * frames > 64LL * 1024 * 1024)
        throw Failure { "image too large (more than 64 Mpixel)" };
    // The limit is the tallest image surface cairo makes. Frames of 64 pixels can number 511
    // (32704 rows), while 512 would need 32768.
    if (static_cast<int64_t>(h) * frames > 32767)
        throw Failure { "strip too tall (more than 32767 pixels)" };
    qb::draw::Image image(w, h * frames);
    if (image.isNull())
        throw Failure { "cannot allocate the image" };
    // On the key colour the art gets hard edges: a soft edge would leave a fringe of mixed
    // colours that the key cannot remove.
    const bool keyed
        = background && background->r == 1 && background->g == 0 && background->b == 1 && background->a == 1;
    // Owned, so that a drawer's error (a bad number in a list) does not leak the context.
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(image.surface()), &cairo_destroy);
    cairo_t* cr = context.get();
    for (int k = 0; k < frames; ++k) {
        // Save and restore undo the clip, the shift and whatever line width, cap or source the
        // drawer leaves, so each frame starts from the same state. With h = 20, frame 3 may touch
        // only rows 60 to 79.
        cairo_save(cr);
        cairo_rectangle(cr, 0, static_cast<double>(k) * h, w, h);
        cairo_clip(cr);
        cairo_translate(cr, 0, static_cast<double>(k) * h);
        // A key-coloured background is not painted here. The art is drawn on clear pixels, so that
        // its alpha still tells art from background when the pass below decides.
        if (background && !keyed) {
            source(cr, *background);
            cairo_paint(cr);
        }
        draw({ cr, static_cast<double>(w), static_cast<double>(h), k, frames });
        cairo_restore(cr);
    }
    // The order matters: end the context, flush what cairo still holds, then read and write pixels
    // directly. Changes made earlier could be lost or overwritten.
    context.reset();
    image.flush();
    if (keyed) {
        for (int y = 0; y < image.height(); ++y) {
            uint32_t* row = image.row(y);
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t a = row[x] >> 24;
                // Pixels less than half covered become the pure key colour and the rest become
                // opaque, so no mixed colour is left at an edge.
                if (a < 128) {
                    row[x] = 0xFFFF00FFu;
                } else if (a < 255) {
                    const auto un = [&](int shift) {
                        // Undoes cairo's multiplication by alpha, rounding to nearest: channel 64
                        // at alpha 128 gives (64 * 255 + 64) / 128 = 128. The cap at 255 keeps a
                        // result from spilling into the next channel.
                        return std::min<uint32_t>(255, (((row[x] >> shift) & 0xFF) * 255 + a / 2) / a);
                    };
                    // All three channels are read from the old pixel before the new value is
                    // stored. Pixels with alpha 255 need no change and are skipped.
                    row[x] = 0xFF000000u | un(16) << 16 | un(8) << 8 | un(0);
                }
            }
        }
    }
    // Tells cairo that the pixels were changed behind its back, so it does not use stale copies.
    image.markDirty();
    return image;
}

// Each frame shows the same knob with the pointer at another angle: start in the first frame, end
// in the last. The layers go down in the order scale, shadow, ring, cap, shine, pointer.
qb::draw::Image knob(Options& o)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 1024);
    // Angles follow polar: 0 is up and positive is clockwise, so the defaults sweep from the lower
    // left over the top to the lower right.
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
    // Half a pixel less than half the shorter side keeps the antialiased rim inside the frame.
    const double radius = o.real("radius", std::min(w, h) / 2.0 - 0.5, 1, 2048);
    o.finish();
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const double cx = centre.first, cy = centre.second;
        const double r = radius;
        // With scale marks the body gives up the outer fifth of the radius, where the marks are
        // drawn from 0.87 to 0.98. Without them it nearly fills the circle.
        const double body = ticks > 0 ? r * 0.80 : r * 0.96;
        if (detent) {
            // The centre position marked by a dot beyond the scale.
            double dx, dy;
            // The dot sits at the mean of both end angles, so an uneven sweep moves it: -135 to
            // 135 puts it at the top, 0 to 270 at 135 degrees. It is the same in every frame.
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
            // The marks include both ends: 11 marks over -135 to 135 lie 27 degrees apart and the
            // sixth points straight up. A lone mark goes to the start, as the division would be by
            // zero.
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
        // Darkest up to 0.7 of the body's radius and gone at 1.08. Because the circle is shifted
        // down by 0.08, its top edge just meets the body's, so the shadow shows at the sides and
        // below but not above.
        cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.55);
        cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
        cairo_set_source(cr, shadow);
        cairo_arc(cr, cx, cy + body * 0.08, body * 1.08, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(shadow);
        // Knurled outer ring: light from the top left.
        cairo_pattern_t* ring = cairo_pattern_create_linear(cx - body, cy - body, cx + body, cy + body);
        // The ring is a full disc of which the cap, at 0.8 of its radius, later covers the middle.
        // Only the outer fifth stays visible as the ring.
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
        // A white spot up and left of the middle that fades to nothing, filled through the cap's
        // circle so it cannot spill onto the ring.
        cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.28);
        cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
        cairo_set_source(cr, shine);
        cairo_arc(cr, cx, cy, capR, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(shine);
        // Pointer.
        const double a = start + f.t() * (end - start);
        double x0, y0, x1, y1;
        polar(cx, cy, capR * 0.30, a, x0, y0);
        polar(cx, cy, body * 0.93, a, x1, y1);
        cairo_set_line_width(cr, std::max(1.5, body * 0.12));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The same line in faint black, moved a little down and right, has to be stroked first so
        // that the pointer covers it and leaves just a thin shadow.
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

// Shared by faderCap, which fills the frame with one cap, and slider, which places it on a track.
// All sizes follow from w and h, and x and y are the top left corner.
void drawFaderCap(cairo_t* cr, double x, double y, double w, double h, const Rgba& body, const Rgba& line)
{
    // The shadow is a pixel lower than the body drawn next, so only its lower edge remains
    // visible.
    roundedRect(cr, x + 1, y + 2, w - 2, h - 2, std::min(w, h) * 0.15);
    source(cr, { 0, 0, 0, 0.45 });
    cairo_fill(cr);
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 2, std::min(w, h) * 0.15);
    verticalGradient(cr, y, y + h, body.scaled(1.25), body.scaled(0.55));
    // Keeps the path after the fill, so that the outline runs along exactly the same shape.
    cairo_fill_preserve(cr);
    source(cr, body.scaled(0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Grip grooves above and below the centre line.
    const double cy = y + (h - 1) / 2;
    // One groove on each side for every 10 pixels of height, at least one. A cap 40 high gets 4 on
    // each side, (20 - 3) / 5 = 3.4 pixels apart.
    const int grooves = std::max(1, static_cast<int>(h / 10));
    const double step = std::max(2.0, (h / 2 - 3) / (grooves + 1));
    cairo_set_line_width(cr, 1);
    for (int g = 1; g <= grooves; ++g) {
        for (int side : { -1, 1 }) {
            // A one pixel line is crisp only when its middle lies on a half coordinate; otherwise
            // it smears over two rows.
            const double gy = std::floor(cy + side * g * step) + 0.5;
            source(cr, body.scaled(0.4));
            cairo_move_to(cr, x + 3, gy);
            cairo_line_to(cr, x + w - 3, gy);
            cairo_stroke(cr);
            // A light line just under each dark one makes the groove look cut into the cap.
            source(cr, { 1, 1, 1, 0.25 });
            cairo_move_to(cr, x + 3, gy + 1);
            cairo_line_to(cr, x + w - 3, gy + 1);
            cairo_stroke(cr);
        }
    }
    // Drawn last, over the grooves, and thicker on tall caps: 1 pixel up to a height of 14, 2 at
    // 28.
    cairo_set_line_width(cr, std::max(1.0, h / 14));
    source(cr, line);
    cairo_move_to(cr, x + 2, std::floor(cy) + 0.5);
    cairo_line_to(cr, x + w - 2, std::floor(cy) + 0.5);
    cairo_stroke(cr);
}

void drawTrack(cairo_t* cr, double w, double h, double margin, const Rgba& slot, const Rgba& scale, int ticks)
{
    // The slot takes a seventh of the width but at least 4 pixels, and its position is rounded so
    // its sides stay sharp: a width of 42 gives a slot 6 wide starting at 18.
    const double sw = std::max(4.0, std::round(w / 7));
    const double sx = std::round((w - sw) / 2);
    cairo_set_line_width(cr, 1);
    source(cr, scale);
    for (int t = 0; t < ticks; ++t) {
        // Spreads the ticks from margin to h - margin, both included. With h = 116, margin 8 and
        // 11 ticks they are 10 rows apart, the first at 8.5 and the last at 108.5. A single tick
        // goes to the middle.
        const double ty
            = std::floor(margin + (h - 2 * margin) * (ticks > 1 ? static_cast<double>(t) / (ticks - 1) : 0.5))
            + 0.5;
        // The first, last and middle ticks are longer. A middle one exists only for an odd count:
        // with 11 ticks it is t = 5, while with 10 no t fulfils the equation.
        const double len = (t == 0 || t == ticks - 1 || t * 2 == ticks - 1) ? w * 0.22 : w * 0.14;
        cairo_move_to(cr, sx - 3 - len, ty);
        cairo_line_to(cr, sx - 3, ty);
        cairo_move_to(cr, sx + sw + 3, ty);
        cairo_line_to(cr, sx + sw + 3 + len, ty);
    }
    cairo_stroke(cr);
    // Reaches 2 pixels past the first and last tick, so the rounded ends do not fall short of the
    // scale.
    roundedRect(cr, sx, margin - 2, sw, h - 2 * margin + 4, sw / 2);
    source(cr, slot);
    cairo_fill_preserve(cr);
    // Replaces the slot colour as the source for the stroke only: dark at the top and faintly
    // light at the bottom, which makes the slot look sunk.
    verticalGradient(cr, 0, h, { 0, 0, 0, 0.5 }, { 1, 1, 1, 0.12 });
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

qb::draw::Image faderCap(Options& o)
{
    const auto [w, h] = o.size();
    // The callback does not look at the frame index, so all frames hold the same cap.
    const int frames = o.integer("frames", 1, 1, 1024);
    const Rgba body = o.color("color", "#b9bec6");
    const Rgba line = o.color("line", "#f4f4f4");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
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
    // The fixed margin of 8 keeps the ends of the scale away from the image's edges.
    return drawStrip(
        w, h, 1, background, [&](const Frame& f) { drawTrack(f.cr, f.w, f.h, 8, slot, scale, ticks); });
}

qb::draw::Image slider(Options& o)
{
    const auto [w, h] = o.size();
    // At least two frames, since the first and the last stand for the two ends of the travel.
    const int frames = o.integer("frames", 2, 2, 1024);
    const Rgba slot = o.color("track", "#101214");
    const Rgba body = o.color("color", "#b9bec6");
    const Rgba line = o.color("line", "#f4f4f4");
    const Rgba scale = o.color("scale", "#8d939b");
    const int ticks = o.integer("ticks", 11, 0, 101);
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    return drawStrip(w, h, frames, background, [&](const Frame& f) {
        // A fifth of the height, but not taller than 0.7 of the width and not below 8: a 30 x 200
        // frame gives min(40, 21) = 21.
        const double capH = std::max(8.0, std::min(f.h / 5, f.w * 0.7));
        const double capW = std::max(6.0, f.w * 0.8);
        // With half a cap as margin, the scale's ends lie where the cap's middle stands at either
        // end of its travel. The track goes first, as the cap has to cover it.
        drawTrack(f.cr, f.w, f.h, capH / 2, slot, scale, ticks);
        // Frame 0 has the cap at the bottom and the last frame at the top: with a height of 200
        // and a cap of 21, y goes from 179 to 0. Rounding keeps the cap's edges crisp.
        const double y = std::round((1 - f.t()) * (f.h - capH));
        drawFaderCap(f.cr, std::round((f.w - capW) / 2), y, capW, capH, body, line);
    });
}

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
        // The states depend on the frame count. One frame: off. Two: off, on. Three: off, on and
        // pressed, on. Four: off, off pressed, on, on pressed.
        const bool on = frames >= 2 && f.index >= frames / 2;
        const bool pressed = (frames == 4 && f.index % 2 == 1) || (frames == 3 && f.index == 1);
        const double r = std::min(f.w, f.h) * 0.18;
        const double dy = pressed ? 1 : 0;
        roundedRect(cr, 1, 2, f.w - 2, f.h - 2, r);
        // Pressed, the face moves down by dy and the shadow gets weaker, so the button seems to
        // lie closer to the panel.
        source(cr, { 0, 0, 0, pressed ? 0.25 : 0.5 });
        cairo_fill(cr);
        // One pixel shorter than the frame allows, which leaves room for the shift of a pressed
        // button.
        roundedRect(cr, 0.5, 0.5 + dy, f.w - 1, f.h - 2, r);
        const Rgba face = pressed ? bodyColor.scaled(0.8) : bodyColor;
        verticalGradient(cr, 0, f.h, face.scaled(1.5), face.scaled(0.75));
        cairo_fill_preserve(cr);
        source(cr, bodyColor.scaled(0.4));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The lamp: a bar across the top, glowing when lit.
        const double lw = f.w * 0.55, lh = std::max(2.0, f.h * 0.12);
        const double lx = (f.w - lw) / 2, ly = f.h * 0.16 + dy;
        if (on) {
            cairo_pattern_t* glow
                = cairo_pattern_create_radial(f.w / 2, ly + lh / 2, 0, f.w / 2, ly + lh / 2, lw * 0.7);
            cairo_pattern_add_color_stop_rgba(glow, 0, lit.r, lit.g, lit.b, 0.55);
            cairo_pattern_add_color_stop_rgba(glow, 1, lit.r, lit.g, lit.b, 0);
            cairo_set_source(cr, glow);
            // The glow is filled through the button's outline, not a circle, so light does not
            // fall outside the face.
            roundedRect(cr, 0.5, 0.5 + dy, f.w - 1, f.h - 2, r);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
        roundedRect(cr, lx, ly, lw, lh, lh / 2);
        // When off, the lamp stays visible as a dark shade of its own colour.
        source(cr, on ? lit.mixed({ 1, 1, 1, 1 }, 0.35) : lit.scaled(0.22));
        cairo_fill(cr);
        const Rgba textColor = on ? Rgba { 1, 1, 1, 1 } : Rgba { 0.72, 0.74, 0.78, 1 };
        // The size is the smaller of a third of the height and what the width allows at about 0.62
        // of the size per character, but at least 6. For "MUTE" on 60 x 30 that is min(9.6, 17.2)
        // = 9.6. The text is centred between the lamp and the lower edge.
        centredText(cr, label, font, std::max(6.0, std::min(f.h * 0.32, f.w / (label.size() * 0.62 + 1))),
            true, f.w / 2, (ly + lh + f.h) / 2 + dy - 1, textColor);
    });
}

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
        // A lone frame is drawn fully lit; t() would give 0 there and leave the LED dark.
        const double level = frames > 1 ? f.t() : 1.0;
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        source(cr, { 0.08, 0.08, 0.09, 1 });
        cairo_fill(cr);
        // Brightness runs from a fifth of the colour to the full colour, so an unlit LED still
        // shows which colour it has.
        const Rgba lamp = color.scaled(0.2 + 0.8 * level);
        // The inner point lies up and left of the middle, which puts the hot spot off centre as on
        // a domed lens. The lamp fills 0.8 of the dark disc, whose rest remains as the rim.
        cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r * 0.8);
        const Rgba hot = lamp.mixed({ 1, 1, 1, 1 }, 0.5 * level);
        cairo_pattern_add_color_stop_rgba(p, 0, hot.r, hot.g, hot.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, lamp.r, lamp.g, lamp.b, 1);
        cairo_set_source(cr, p);
        cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    });
}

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
    // Words are checked before drawStrip, so a wrong one fails even though the drawing code would
    // take it for the other choice.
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
        // Descending reverses only which frame shows which level; the picture of a given level
        // stays the same.
        const double t = order == "descending" ? 1.0 - f.t() : f.t();
        // Frame 0 has no segment lit and the last has all. With 16 frames and 12 segments, frame 5
        // is at a third and lights 4.
        const int lit = static_cast<int>(std::lround(t * segments));
        const double length = vertical ? f.h : f.w;
        const double seg = length / segments;
        for (int s = 0; s < segments; ++s) {
            const double pos = static_cast<double>(s) / segments;
            // The zone depends on where a segment starts: of 12 segments, 0 to 8 are low, 9 and 10
            // mid (0.75 and 0.83), and 11 is high (0.92). Unlit segments keep their zone's colour,
            // darkened.
            const Rgba c = pos < 0.7 ? low : (pos < 0.9 ? mid : high);
            const Rgba shown = s < lit ? c : c.scaled(0.18);
            // The edges are whole pixels and each segment starts one past its share, which leaves
            // a dark line between neighbours. 12 segments on 100 pixels give 1 to 8, then 9 to 16.
            // The maximum below keeps at least one pixel when segments get very thin.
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

// A list option: items separated by ';', each of at least `fields` comma-separated fields;
// the last field keeps any further commas (it is a text).
std::vector<std::vector<std::string>> listOption(
    Options& o, const char* key, size_t fields, const char* shape)
{
    std::vector<std::vector<std::string>> items;
    const std::string list = o.text(key, "");
    // An empty list gives no items, and a ';' at the very end is allowed, because the loop stops
    // once start reaches the size.
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        std::vector<std::string> parts;
        size_t from = 0;
        // Cuts at most fields - 1 commas. With three fields "10,20,Low, Mid" keeps "Low, Mid" as
        // the text, while "10,20" yields only two parts and fails the count below.
        while (parts.size() + 1 < fields) {
            const size_t comma = item.find(',', from);
            if (comma == std::string::npos)
                break;
            parts.push_back(item.substr(from, comma - from));
            from = comma + 1;
        }
        parts.push_back(item.substr(from));
        if (parts.size() != fields)
            throw Failure { std::string(key) + " items must be " + shape + ": " + item };
        items.push_back(std::move(parts));
        start = end + 1;
    }
    return items;
}

double numberField(const std::string& field, const char* key)
{
    // Skips leading blanks, which from_chars would refuse. A field of blanks only leaves an empty
    // range, and that fails as not a number.
    size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos)
        first = field.size();
    double d = 0;
    const auto r = std::from_chars(field.data() + first, field.data() + field.size(), d);
    // Limits values to 4096 either way, which also keeps infinities out; the negation catches NaN.
    if (r.ec != std::errc() || r.ptr != field.data() + field.size() || !(std::abs(d) <= 4096))
        throw Failure { std::string(key) + ": not a number: \"" + field + "\"" };
    return d;
}

// One still image. The background and bevel go first, then the title, wells, captions and screws,
// each over what lies below. The name is used only to seed the brushed finish.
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
    for (size_t start = 0; start < wellList.size();) {
        size_t end = wellList.find(';', start);
        if (end == std::string::npos)
            end = wellList.size();
        // Each well is read in place: a number, a comma, and so on, with the fourth number ending
        // the item.
        double v[4] = {};
        const char* p = wellList.data() + start;
        const char* stop = wellList.data() + end;
        for (int k = 0; k < 4; ++k) {
            const auto r = std::from_chars(p, stop, v[k]);
            // The test for the end comes before the look at the next character, so nothing past
            // the item is read. The first three numbers need a comma right after them and the
            // fourth must end the item, so "1,2,3" and "1,2,3,4,5" both fail.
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
        // Mixes each byte of the name into the seed. The same name gives the same lines on every
        // run, so an unchanged manifest draws an unchanged image.
        for (char c : name)
            seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
        cairo_set_line_width(cr, 1);
        for (int y = 0; y < static_cast<int>(f.h); ++y) {
            // Steps a simple generator; unsigned overflow wraps by definition. The top byte is
            // used because the low bits of such a generator repeat quickly. It becomes an alpha of
            // 0 to 0.05.
            seed = seed * 1664525u + 1013904223u;
            const double a = ((seed >> 24) & 0xFF) / 255.0 * 0.05;
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_move_to(cr, 0, y + 0.5);
            cairo_line_to(cr, f.w, y + 0.5);
            cairo_stroke(cr);
        }
        // Bevel.
        cairo_rectangle(cr, 0.5, 0.5, f.w - 1, f.h - 1);
        // The outer line is light and the next one inwards dark; together they look like a raised
        // edge.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_stroke(cr);
        cairo_rectangle(cr, 1.5, 1.5, f.w - 3, f.h - 3);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_stroke(cr);
        if (!title.empty()) {
            // A title size of 0 stands for automatic: an eighteenth of the height, kept between 11
            // and 28, so a panel 360 high gets 20.
            const double size = titleSize > 0 ? titleSize : std::clamp(f.h / 18, 11.0, 28.0);
            source(cr, accent);
            cairo_rectangle(cr, 14, 10, 3, size * 1.1);
            cairo_fill(cr);
            qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
            qb::draw::FontSpec font { "DejaVu Sans", static_cast<float>(size), true, false, false };
            source(cr, { 0.93, 0.94, 0.95, 1 });
            // Adding the ascent turns the wanted top edge, 10, into the baseline that draw
            // expects.
            engine.draw(cr, font, title, 22, 10 + engine.metrics(font).ascent);
            if (!subtitle.empty()) {
                qb::draw::FontSpec small { "DejaVu Sans", static_cast<float>(size * 0.6), false, false,
                    false };
                // Starts after the measured title plus a gap and uses the title font's ascent, so
                // that both texts stand on one baseline although their sizes differ. Without a
                // title no subtitle is drawn.
                const double x = 22 + engine.measure(font, title).width + size * 0.6;
                source(cr, { 0.65, 0.67, 0.7, 1 });
                engine.draw(cr, small, subtitle, x, 10 + engine.metrics(font).ascent);
            }
        }
        for (const auto& [x, y, ww, wh] : wells) {
            cairo_rectangle(cr, x, y, ww, wh);
            cairo_set_source_rgba(cr, 0.02, 0.03, 0.05, 1);
            cairo_fill(cr);
            // Half a pixel outside the well, so the light outline surrounds the dark area and does
            // not cover it.
            cairo_rectangle(cr, x - 0.5, y - 0.5, ww + 1, wh + 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        if (!captions.empty()) {
            qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
            const qb::draw::FontSpec font { "DejaVu Sans", 11.0f, false, false, false };
            source(cr, { 0.62, 0.65, 0.69, 1 });
            // The positions are turned into numbers only while drawing. A bad one throws out of
            // the callback, and drawStrip's owned context is then released by its destructor.
            for (const auto& caption : captions)
                engine.draw(cr, font, caption[2], numberField(caption[0], "captions"),
                    numberField(caption[1], "captions") + engine.metrics(font).ascent);
        }
        if (screws) {
            // A sixtieth of the shorter side, between 3 and 6. The centres lie r + 5 from both
            // edges, so all four heads stay 5 pixels clear of them.
            const double r = std::clamp(std::min(f.w, f.h) / 60, 3.0, 6.0);
            for (const auto& [sx, sy] : { std::pair { r + 5, r + 5 }, std::pair { f.w - r - 5, r + 5 },
                     std::pair { r + 5, f.h - r - 5 }, std::pair { f.w - r - 5, f.h - r - 5 } }) {
                cairo_arc(cr, sx, sy, r, 0, 2 * M_PI);
                // The gradient is set anew for each screw because its range is tied to that
                // screw's height on the panel.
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

// Text centred on (cx, cy), its ink box's middle on cy.
void textAt(cairo_t* cr, const std::string& text, const qb::draw::FontSpec& font, double cx, double cy,
    const Rgba& color)
{
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    // Like centredText, but the caller passes a complete font, so one FontSpec serves for a whole
    // row of numbers.
    const qb::draw::TextExtent extent = engine.measure(font, text);
    const qb::draw::FontMetrics m = engine.metrics(font);
    source(cr, color);
    engine.draw(cr, font, text, cx - extent.width / 2, cy + (m.ascent - m.descent) / 2);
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
    const int scaleNumbers = o.integer("scale-numbers", 11, 2, 32);
    const double labelSize = o.real("label-size", 9, 4, 64);
    // Reads "x,y,w,h" with the entry's text or a fallback. It goes through Options, so it must be
    // called before finish.
    const auto rectOf = [&](const char* key, const char* fallback) {
        std::string v = o.text(key, fallback);
        std::array<double, 4> r {};
        size_t from = 0;
        for (size_t i = 0; i < 4; ++i) {
            // The first three fields need a comma, while the fourth takes all that is left. A
            // fifth field therefore ends up inside the fourth, and numberField refuses it.
            const size_t comma = i < 3 ? v.find(',', from) : v.size();
            if (comma == std::string::npos)
                throw Failure { std::string(key) + " must be x,y,w,h" };
            r[i] = numberField(v.substr(from, comma - from), key);
            from = comma + 1;
        }
        return r;
    };
    // The default plate leaves 12 pixels on each side: an image 400 wide gets 376. The lower limit
    // of 1 keeps the size positive for tiny images.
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
        // The knob's centre and the angles of its first and last position, in the degrees polar
        // takes.
        double x, y, start, end;
        std::vector<std::string> names;
    };
    std::vector<Switch> switches;
    for (const auto& item : listOption(o, "switches", 5, "cx,cy,start,end,NAME|NAME...")) {
        Switch sw { numberField(item[0], "switches"), numberField(item[1], "switches"),
            numberField(item[2], "switches"), numberField(item[3], "switches"), {} };
        // Cuts the names at each '|'. The loop ends only after storing the piece behind the last
        // bar, so a switch has at least one name, possibly an empty one.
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
        // One speck for every five pixels: 400 x 100 gives 8000. Specks may fall on each other, so
        // the covered area is somewhat smaller.
        for (int k = 0; k < static_cast<int>(f.w * f.h / 5); ++k) {
            seed = seed * 1664525u + 1013904223u;
            // Drops the lowest eight bits before the remainder, because they repeat after few
            // steps and would show as a pattern. x and y each take a fresh step, and the shade
            // comes from a bit of the second.
            const double x = (seed >> 8) % static_cast<uint32_t>(f.w);
            seed = seed * 1664525u + 1013904223u;
            const double y = (seed >> 8) % static_cast<uint32_t>(f.h);
            const bool light = (seed >> 4) & 1;
            // Dark specks are much stronger than light ones, which keeps the covering's overall
            // tone dark.
            cairo_set_source_rgba(cr, light ? 1 : 0, light ? 1 : 0, light ? 1 : 0, light ? 0.06 : 0.22);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
        // The plate with its piping.
        const auto [px, py, pw, ph] = plateRect;
        // The piping is centred 2.5 pixels outside the plate and 1.6 wide, so a thin strip of the
        // covering shows between the two.
        roundedRect(cr, px - 2.5, py - 2.5, pw + 5, ph + 5, 7);
        source(cr, piping);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        roundedRect(cr, px, py, pw, ph, 5);
        verticalGradient(cr, py, py + ph, plate.scaled(1.18), plate.scaled(0.82));
        cairo_fill(cr);
        // The clip keeps the brushing inside the rounded corners.
        cairo_save(cr);
        roundedRect(cr, px, py, pw, ph, 5);
        cairo_clip(cr);
        cairo_set_line_width(cr, 1);
        for (int y = static_cast<int>(py); y < static_cast<int>(py + ph); ++y) {
            // Carries on with the sequence the grain left off, so changing the number of specks
            // also changes the brushing.
            seed = seed * 1664525u + 1013904223u;
            const double a = ((seed >> 24) & 0xFF) / 255.0 * 0.08;
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_move_to(cr, px, y + 0.5);
            cairo_line_to(cr, px + pw, y + 0.5);
            cairo_stroke(cr);
        }
        // Ends the clip and also brings back the line width of 1.6 set before the save, which the
        // dark edge below is then stroked with.
        cairo_restore(cr);
        roundedRect(cr, px + 0.5, py + 0.5, pw - 1, ph - 1, 5);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_stroke(cr);
        // The coordinates are copied under the same names because a lambda cannot capture
        // structured bindings directly before C++20. The right and lower edges count as outside.
        const auto onPlate = [px = px, py = py, pw = pw, ph = ph](double x, double y) {
            return x >= px && x < px + pw && y >= py && y < py + ph;
        };
        // The brand, fitted into its rectangle, with the model beside it.
        if (!brand.empty()) {
            const auto [bx, by, bw, bh] = brandRect;
            // Measured at 100 pixels first, then scaled to fit, on the premise that width grows in
            // step with size.
            qb::draw::FontSpec font { "DejaVu Serif", 100.0f, true, true, false };
            const double wide = engine.measure(font, brand).width;
            // The smaller of what the height and the width allow, with a little slack. A box 140 x
            // 32 permits 30.4 by height; a brand 600 wide at size 100 permits only 140 / 600 * 98
            // = 22.9 and gets that. Zero width falls back to the height.
            font.sizePx = static_cast<float>(std::min(bh * 0.95, wide > 0 ? bw / wide * 100.0 * 0.98 : bh));
            const qb::draw::FontMetrics m = engine.metrics(font);
            const double base = by + (bh + m.ascent - m.descent) / 2;
            source(cr, { 0, 0, 0, 0.6 });
            engine.draw(cr, font, brand, bx + 1.2, base + 1.2);
            // The middle of the rectangle decides the colour for the whole brand, even if it
            // straddles the plate's edge.
            source(cr, onPlate(bx + bw / 2, by + bh / 2) ? ink : brandColor);
            engine.draw(cr, font, brand, bx, base);
            if (!model.empty()) {
                const qb::draw::FontSpec small { "DejaVu Sans", font.sizePx * 0.5f, true, false, false };
                source(cr, accent);
                // Begins where the brand ends, measured again in the fitted font, and shares its
                // baseline.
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
            // One short mark between each pair of numbers: 11 numbers give 20 steps of 15 degrees
            // over -150 to 150, so k = 10 is straight up and shows a 5. At least two numbers are
            // required, so the division below is by 2 or more.
            const int marks = 2 * (scaleNumbers - 1);
            for (int k = 0; k <= marks; ++k) {
                const double a = scaleStart + k * (scaleEnd - scaleStart) / marks;
                const bool major = k % 2 == 0;
                double x0, y0, x1, y1;
                // All marks end 6 inside the scale radius and the long ones start further in. The
                // numbers are centred on the radius itself, outside the marks.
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
                // Spreads the names evenly from start to end, both included; a single name stands
                // at the start.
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
                // Moves the name outwards by the part of its half width that points along the
                // radius: all of it at 90 degrees, none at 0. Names at the sides thus stay clear
                // of the mark, and those at the top do not drift away.
                polar(cx, cy, scaleRadius + half * std::abs(std::sin(a * M_PI / 180.0)), a, tx, ty);
                textAt(cr, names[k], numberFont, tx, ty, c);
            }
        }
        const qb::draw::FontSpec labelFont { "DejaVu Sans", static_cast<float>(labelSize), true, false,
            false };
        // Each label picks its colour by its own centre, so labels on and off the plate can be
        // mixed in one list.
        for (const Label& label : labels)
            textAt(cr, label.text, labelFont, label.x, label.y, onPlate(label.x, label.y) ? ink : brandColor);
    });
}

qb::draw::Image glyphs(Options& o)
{
    const auto [w, h] = o.size();
    const std::string chars = o.text("chars", "0123456789");
    const std::string font = o.text("font", "DejaVu Sans Mono");
    const Rgba color = o.color("color", "#f0f0f0");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    // One glyph per row; the characters are single bytes (ASCII).
    for (char c : chars)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            throw Failure { "chars must be printable ASCII" };
    // The count becomes the number of frames, so it is bounded before drawStrip is called.
    if (chars.empty() || chars.size() > 256)
        throw Failure { "chars must hold 1 to 256 characters" };
    // The frame index picks the character. A font size of 0.8 of the cell leaves room for
    // descenders, and each glyph is centred by its own width.
    return drawStrip(w, h, static_cast<int>(chars.size()), background, [&](const Frame& f) {
        centredText(f.cr, std::string(1, chars[static_cast<size_t>(f.index)]), font, f.h * 0.8, false,
            f.w / 2, f.h / 2, color);
    });
}

// A 16 x 16 grid of glyph cells: the byte c in column c / 16 and row c % 16; printable ASCII
// only, the other cells empty.
qb::draw::Image asciiFont(Options& o)
{
    // Plain ints and not a structured binding, because the callback below captures both and such
    // bindings cannot be captured before C++20.
    const std::pair<int, int> size = o.size();
    const int w = size.first, h = size.second;
    const std::string font = o.text("font", "DejaVu Sans Mono");
    const Rgba color = o.color("color", "#f0f0f0");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    // The whole grid is a single frame, so the limits of drawStrip apply to 16 times the cell size
    // and the clip does not separate the cells.
    qb::draw::Image image = drawStrip(w * 16, h * 16, 1, background, [&](const Frame& f) {
        for (int c = 0x20; c < 0x7F; ++c) {
            // 'A' is 65 and goes to column 4, row 1. With cells of 10 x 12 its centre is (45, 18).
            const double cx = (c / 16) * w + w / 2.0, cy = (c % 16) * h + h / 2.0;
            centredText(f.cr, std::string(1, static_cast<char>(c)), font, h * 0.8, false, cx, cy, color);
        }
    });
    return image;
}

qb::draw::Image frameCode(Options& o)
{
    const auto [w, h] = o.size();
    // The range is wide because frames can be tiny, but drawStrip still limits the strip's height:
    // frames of 2 rows can number 16383.
    const int frames = o.integer("frames", 1, 1, 65536);
    const int keyhole = o.integer("keyhole", 0, 0, 1);
    o.finish();
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        // The index alone decides the colour, so a frame can be recognised by it. The value is
        // unpacked as red, green and blue from the high byte down.
        const uint32_t rgb = qb::draw::frameCodeRgb(f.index);
        cairo_set_source_rgb(
            f.cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_paint(f.cr);
        if (keyhole) {
            // Exact magenta, the editors' key colour, in the middle third.
            cairo_set_source_rgb(f.cr, 1, 0, 1);
            // Floor for the corner and ceil for the size keep the hole on whole pixels, so no
            // blended colour appears at its edge: a width of 10 gives a hole from 3 to 7. As no
            // background is passed, drawStrip does not rework the magenta.
            cairo_rectangle(
                f.cr, std::floor(f.w / 3), std::floor(f.h / 3), std::ceil(f.w / 3), std::ceil(f.h / 3));
            cairo_fill(f.cr);
        }
    });
}

// --- The mixer application's art: button strips in its row order, glyphs, the meter's lit
// LED column, list-row bands, scroll-bar pieces, title-band pieces and icons.

// Draws `paint` into a group and lays it down at `alpha`: the disabled look.
void faded(cairo_t* cr, double alpha, const std::function<void()>& paint)
{
    // All painting until the pop goes to a separate layer. It is laid down once with alpha, so
    // where shapes overlap only the top one shows through, as in the undimmed picture.
    cairo_push_group(cr);
    paint();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

// A small line-art symbol centred in the box (x, y, w, h), stroked and filled in the current
// source. Unknown names are refused before drawing starts.
const std::set<std::string>& glyphNames()
{
    // Must list the same names as the branches of glyph. A name missing here is refused by
    // glyphOption; one listed without a branch draws nothing, which is how "none" works.
    static const std::set<std::string> names { "none", "phase", "hpf", "power", "link", "close", "minimise",
        "file", "down", "right", "folder", "square", "mix", "setting", "analog", "line", "optical", "coax",
        "headphones", "reverb", "strip", "amp", "app" };
    return names;
}

void glyph(cairo_t* cr, const std::string& name, double x, double y, double w, double h, bool lit)
{
    // All shapes are given as parts of the shorter side and placed around the centre, so a symbol
    // keeps its proportions in an oblong box.
    const double s = std::min(w, h);
    const double cx = x + w / 2, cy = y + h / 2;
    const double lw = std::max(1.2, s / 9);
    // The link symbol turns the coordinates and all symbols change the line style, so the state is
    // restored at the end. The source is the caller's and is not set here.
    cairo_save(cr);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (name == "phase") {
        const double r = s * 0.30;
        // The circle does not connect to an earlier path, as each cairo_stroke before it has
        // cleared the path.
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
        // Cairo measures angles from the right, clockwise on screen, so -90 degrees is up. Leaving
        // out 0.75 radians on either side of it opens the gap in which the upright line stands.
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
        // In the turned coordinates the first link runs from -0.35 s to 0.07 s and the second from
        // -0.07 s to 0.35 s, so they overlap by 0.14 s around the centre.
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
        // Lit, the square is filled as well; the path is kept so that the outline is still
        // stroked.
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
            // The offsets for left, middle and right are 0.1, -0.14 and -0.02 of the size, and
            // negative means higher, so the middle knob stands highest.
            const double fy = cy + (i == 0 ? -0.14 : (i < 0 ? 0.1 : -0.02)) * s;
            cairo_rectangle(cr, fx - s * 0.09, fy - s * 0.06, s * 0.18, s * 0.12);
            cairo_fill(cr);
        }
    } else if (name == "setting") {
        // A gear: a ring with eight teeth.
        const double r = s * 0.2;
        for (int i = 0; i < 8; ++i) {
            double x0, y0, x1, y1;
            // A tooth every 45 degrees from the ring outwards to 1.6 times its radius. All eight
            // are gathered in one path and stroked together.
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
            // One full period in 16 straight pieces. The sine is subtracted because y grows
            // downwards, so the wave rises first.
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
        // From pi to 2 pi is the upper half of the circle, the headband. The two ear pads hang at
        // its ends.
        cairo_arc(cr, cx, cy + s * 0.02, r, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        roundedRect(cr, cx - r - s * 0.08, cy, s * 0.16, s * 0.26, s * 0.05);
        cairo_fill(cr);
        roundedRect(cr, cx + r - s * 0.08, cy, s * 0.16, s * 0.26, s * 0.05);
        cairo_fill(cr);
    } else if (name == "reverb") {
        // Arcs spreading from a point: the reflections.
        for (int i = 1; i <= 3; ++i) {
            // Each arc spans about 56 degrees to either side of the right, at one, two and three
            // times the same radius.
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
        // The pointer's end lies on the knob's rim, 40 degrees clockwise from the top.
        polar(cx + s * 0.17, cy - s * 0.08, s * 0.16, 40, px, py);
        cairo_move_to(cr, cx + s * 0.17, cy - s * 0.08);
        cairo_line_to(cr, px, py);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

std::string glyphOption(Options& o)
{
    // Checked while the options are read, so a misspelt name gives an error and not an image
    // without a symbol.
    const std::string g = o.text("glyph", "none");
    if (!glyphNames().count(g))
        throw Failure { "unknown glyph \"" + g + "\"" };
    return g;
}

// The face of a console button: a bevelled cap, dark when off, glowing in `lit` when on,
// sunk by a pixel when pressed.
void buttonFace(cairo_t* cr, double w, double h, bool tab, bool on, bool pressed, const Rgba& body,
    const Rgba& lit, const std::string& glyphName, const std::string& label, const std::string& font)
{
    const double r = tab ? std::min(w, h) * 0.22 : std::min(w, h) * 0.16;
    const double dy = pressed ? 1 : 0;
    // Builds the outline only. It is used for the shadow, the cap and the glow, which therefore
    // match. A tab has round corners at the top and square ones at the bottom.
    const auto shape = [&](double x, double y, double bw, double bh) {
        if (!tab) {
            roundedRect(cr, x, y, bw, bh, r);
            return;
        }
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
    // Two rows less than the frame, one for the shadow and one for the sink of a pressed button.
    const double fh = h - 2;
    shape(0.5, 0.5 + dy, w - 1, fh);
    if (on) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, dy, 0, dy + fh);
        // Lit, the cap runs from a paler tone at the top to a darker one below, and pressing
        // darkens the lower end further.
        const Rgba top = lit.mixed({ 1, 1, 1, 1 }, 0.25), bottom = lit.scaled(pressed ? 0.5 : 0.62);
        cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, 1);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    } else {
        // Pressed: sunk and in shadow, lit from below rather than above.
        const Rgba face = pressed ? body.scaled(0.6) : body;
        verticalGradient(
            cr, dy, dy + fh, face.scaled(pressed ? 0.8 : 1.45), face.scaled(pressed ? 1.1 : 0.7));
    }
    cairo_fill_preserve(cr);
    source(cr, on ? lit.scaled(0.35) : Rgba { 0.05, 0.05, 0.06, 1 });
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Top highlight line of the cap.
    cairo_move_to(cr, r, 1.5 + dy);
    // Stops one corner radius short on each side so the line does not cross the rounded corners.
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
        shape(0.5, 0.5 + dy, w - 1, fh);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    // When off, the symbol is mostly grey with about a third of the lamp's colour left, so the
    // button hints at how it will light up.
    const Rgba ink = on ? Rgba { 1, 1, 1, 1 } : lit.mixed({ 0.62, 0.64, 0.68, 1 }, 0.7);
    const Rgba shade = on ? lit.scaled(0.3).withAlpha(0.8) : Rgba { 0, 0, 0, 0.7 };
    // The first pass draws a shadow 0.8 lower and the second the symbol itself. In the other order
    // the shadow would lie on top.
    for (int pass = 0; pass < 2; ++pass) {
        const double off = pass == 0 ? 1 : 0;
        source(cr, pass == 0 ? shade : ink);
        glyph(cr, glyphName, 2, 1 + dy + off * 0.8, w - 4, fh - 2, on);
        if (!label.empty()) {
            // Half the cap's height or what the width allows, whichever is less, but at least 6:
            // "SOLO" on a cap 40 wide and 20 high gets min(10, 36 / 2.88) = 10. The label shares
            // the symbol's centre.
            const double size = std::max(6.0, std::min(fh * 0.5, (w - 4) / (label.size() * 0.62 + 0.4)));
            centredText(cr, label, font, size, true, w / 2, dy + fh / 2 + off * 0.8, pass == 0 ? shade : ink);
        }
    }
}

// Button strips in the application's row order. Toggle: 0 off, 1 on, 2 pressed, 3 disabled;
// push: 0 normal, 1 (not used, drawn as normal), 2 pressed, 3 disabled.
qb::draw::Image stripButton(Options& o)
{
    const auto [w, h] = o.size();
    // The disabled row exists only when four rows are asked for.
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
    if (mode != "toggle" && mode != "push")
        throw Failure { "mode must be toggle or push" };
    if (shape != "rect" && shape != "tab")
        throw Failure { "shape must be rect or tab" };
    const bool toggle = mode == "toggle";
    return drawStrip(w, h, rows, background, [&](const Frame& f) {
        // Push buttons have no lit look, so their row 1 comes out like row 0. The pressed row is
        // drawn unlit in both modes.
        const bool on = toggle && f.index == 1;
        const bool pressed = f.index == 2;
        // Wrapped in a lambda so that the same drawing can go either straight to the frame or
        // through faded for the disabled row.
        const auto paint
            = [&] { buttonFace(f.cr, f.w, f.h, shape == "tab", on, pressed, body, lit, g, label, font); };
        if (f.index == 3)
            faded(f.cr, 0.38, paint);
        else
            paint();
    });
}

// The meter's LED column: one LED row per segment counted from the bottom with a dark row
// between (segment k sits on row h - 2k + 1), and the over lamp in the top `over` rows. Unlit,
// the same LEDs as dark glass: the meter paints its lit rows over exactly these.
struct LedColumn {
    // midFrom and highFrom are segment numbers counted from 1 at the bottom, the first of their
    // zone.
    int segments = 29, over = 5, midFrom = 20, highFrom = 27;
    Rgba low, mid, high;

    // The high zone is tested first, so it wins where the two zones overlap.
    Rgba colour(int k) const { return k >= highFrom ? high : (k >= midFrom ? mid : low); }
    void draw(cairo_t* cr, double x, double y, double w, double h, bool lit) const
    {
        // Counts from 1 because of the row formula: in a column 64 high, segment 1 is on row 63,
        // segment 2 on row 61 and segment 29 on row 7.
        for (int k = 1; k <= segments; ++k) {
            const Rgba c = lit ? colour(k) : colour(k).scaled(0.22);
            const double row = y + h - 2 * k + 1;
            cairo_rectangle(cr, x + 1, row, w - 2, 1);
            source(cr, c);
            cairo_fill(cr);
            // Brighter core in the middle of the LED.
            cairo_rectangle(cr, x + 2, row, std::max(1.0, w - 4), 1);
            // The core is lightened strongly when lit and just a little when not, so the dark LED
            // still has a visible middle.
            source(cr, c.mixed({ 1, 1, 1, 1 }, lit ? 0.3 : 0.06));
            cairo_fill(cr);
        }
        if (over > 0) {
            // One row shorter than `over`, which leaves a dark row under the lamp. With the
            // default of 5 it covers rows 0 to 3.
            cairo_rectangle(cr, x + 1, y, w - 2, over - 1);
            if (lit)
                verticalGradient(cr, y, y + over, high.mixed({ 1, 1, 1, 1 }, 0.35), high);
            else
                source(cr, high.scaled(0.22));
            cairo_fill(cr);
        }
    }
};

LedColumn ledColumnOptions(Options& o)
{
    LedColumn c;
    c.segments = o.integer("segments", 29, 1, 500);
    c.over = o.integer("over", 5, 0, 64);
    // Both zone defaults follow from the segment count, so that is read first: 29 segments put mid
    // at 19 and high at 27. The limit of 501 is one above the largest count, so a zone can be
    // moved off the meter entirely.
    c.midFrom = o.integer("mid-from", c.segments * 2 / 3, 1, 501);
    c.highFrom = o.integer("high-from", c.segments - 2, 1, 501);
    c.low = o.color("low", "#2fd54a");
    c.mid = o.color("mid", "#f4d22c");
    c.high = o.color("high", "#ff3a22");
    return c;
}

// Ground colour of an unlit meter; consoleBack fills the meter with it before drawing the dark
// LEDs.
const Rgba kLedGlass { 16 / 255.0, 17 / 255.0, 19 / 255.0, 1 };

qb::draw::Image ledBar(Options& o)
{
    const auto [w, h] = o.size();
    const LedColumn leds = ledColumnOptions(o);
    const auto background = o.colorOrNone("background", "#101113");
    o.finish();
    // The top LED sits on row h - 2 * segments + 1, which must not be less than `over`; the
    // condition is the same inequality turned round. 29 segments and 5 lamp rows need 62.
    if (2 * leds.segments - 1 + leds.over > h)
        throw Failure { "height must hold 2 x segments - 1 + over rows" };
    return drawStrip(w, h, 1, background, [&](const Frame& f) { leds.draw(f.cr, 0, 0, f.w, f.h, true); });
}

// Scale figures of a console: 5 pixels high, 3 wide (the infinity sign, written ~, 5), one apart,
// so that "40" fits between a button and a fader slot. Bits of each row from the left.
struct PixelGlyph {
    char c;
    int width;
    // Top row first. Within a row the leftmost pixel is the highest of the `width` bits used.
    uint8_t rows[5];
};
constexpr PixelGlyph kPixelGlyphs[] = {
    { '0', 3, { 7, 5, 5, 5, 7 } },
    { '1', 3, { 2, 6, 2, 2, 7 } },
    { '2', 3, { 7, 1, 7, 4, 7 } },
    { '3', 3, { 7, 1, 3, 1, 7 } },
    { '4', 3, { 5, 5, 7, 1, 1 } },
    { '5', 3, { 7, 4, 7, 1, 7 } },
    { '6', 3, { 7, 4, 7, 5, 7 } },
    { '7', 3, { 7, 1, 2, 2, 2 } },
    { '8', 3, { 7, 5, 7, 5, 7 } },
    { '9', 3, { 7, 5, 7, 1, 7 } },
    { '+', 3, { 0, 2, 7, 2, 0 } },
    { '-', 3, { 0, 0, 7, 0, 0 } },
    { 'V', 3, { 5, 5, 5, 5, 2 } },
    { '~', 5, { 0, 10, 21, 10, 0 } },
};

const PixelGlyph* pixelGlyph(char c)
{
    // A linear search is enough for so short a table. The result is null for a character without a
    // glyph, and the callers that draw or measure do not test for it.
    for (const PixelGlyph& g : kPixelGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

int pixelTextWidth(const std::string& text)
{
    // Adds one column of space after each glyph and takes the last one off again: "40" is 3 + 1 +
    // 3 = 7 wide. The maximum turns the -1 of an empty text into 0. Each character must have a
    // glyph, which consoleBack checks beforehand.
    int w = 0;
    for (char c : text)
        w += pixelGlyph(c)->width + 1;
    return std::max(0, w - 1);
}

// Draws `text` with its right edge at x (align 1), centred on x (0) or from x (-1), its middle
// row on y. Characters without a glyph are refused before drawing starts.
void pixelText(cairo_t* cr, const std::string& text, double x, double y, int align, const Rgba& color)
{
    const int w = pixelTextWidth(text);
    // The left edge is rounded to a whole pixel so that the dots stay sharp: "40" centred on 20
    // starts at 16.5 and so at 17.
    int px = static_cast<int>(std::lround(align > 0 ? x - w : (align == 0 ? x - w / 2.0 : x)));
    // Two rows up from the middle one, as the glyphs are five rows high.
    const int top = static_cast<int>(std::lround(y)) - 2;
    source(cr, color);
    for (char c : text) {
        const PixelGlyph* g = pixelGlyph(c);
        for (int r = 0; r < 5; ++r)
            for (int b = 0; b < g->width; ++b)
                if (g->rows[r] >> (g->width - 1 - b) & 1)
                    cairo_rectangle(cr, px + b, top + r, 1, 1);
        px += g->width + 1;
    }
    // All dots were gathered into one path, so a single fill paints the text. A text without dots
    // leaves the path empty and draws nothing.
    cairo_fill(cr);
}

// The mixer console's background: the strips' plates, the fader slots with their scale, the
// meters' unlit LEDs with their scale, and the labels of knobs and buttons, each where the
// console places its control. Fader marks sit where the cap's middle stands at that value:
// the cap's top travels from the value `range` max (top) to min (bottom) over the fader's
// height less the cap's, and every mark lands on the pixel row nearest that line.
qb::draw::Image consoleBack(Options& o)
{
    // Reads every list as text fields first; most numbers in them are converted in the callback,
    // where each control is drawn.
    const auto [w, h] = o.size();
    const Rgba color = o.color("color", "#2a2d32");
    const Rgba plate = o.color("plate", "#34383e");
    const Rgba ink = o.color("ink", "#b8bcc3");
    const Rgba scaleInk = o.color("scale", "#8e949c");
    const auto plates = listOption(o, "plates", 4, "x,y,w,h");
    const auto faders = listOption(o, "faders", 3, "x,y,side"); // side l: figures on the left, -: none
    const std::pair<int, int> faderSize = o.size("fader-size", "16x163");
    // Taken out of the pair as plain ints, since the callback captures them.
    const int faderW = faderSize.first, faderH = faderSize.second;
    const int cap = o.integer("cap", 27, 1, 4096);
    const int rangeMin = o.integer("range-min", 0, -65536, 65536);
    const int rangeMax = o.integer("range-max", 127, -65536, 65536);
    const auto marks = listOption(o, "marks", 2, "value,figures");
    const auto meters = listOption(o, "meters", 3, "x,y,side");
    const std::pair<int, int> meterSize = o.size("meter-size", "10x64");
    const int meterW = meterSize.first, meterH = meterSize.second;
    const LedColumn leds = ledColumnOptions(o);
    const auto meterMarks = listOption(o, "meter-marks", 2, "segment,figures");
    const auto labels = listOption(o, "labels", 3, "cx,y,text"); // centre x, top y
    const auto tags = listOption(o, "tags", 3, "cx,cy,figures"); // pixel font
    const auto titles = listOption(o, "titles", 3, "cx,y,text"); // centre x, top y
    const auto captions = listOption(o, "captions", 3, "x,y,text"); // top-left, as the panel's
    const auto lamps = listOption(o, "leds", 3, "x,y,diameter"); // unlit LEDs
    const Rgba lampColor = o.color("led-color", "#ff3b2f");
    const std::string font = o.text("font", "DejaVu Sans");
    const double labelSize = o.real("label-size", 8, 4, 64);
    const double titleSize = o.real("title-size", 16, 4, 64);
    const Rgba titleInk = o.color("title-ink", "#5d636b");
    o.finish();
    // Equal limits would make the scale formula below divide by zero, and reversed ones would turn
    // the scale upside down.
    if (rangeMax <= rangeMin)
        throw Failure { "range-max must be above range-min" };
    // Keeps the travel, fader height less cap height, above zero.
    if (cap >= faderH)
        throw Failure { "the cap must be shorter than the fader" };
    // The last field of each of these lists is written in the pixel font. It must be checked here,
    // because pixelText uses the found glyph without testing for null.
    for (const auto& list : { marks, meterMarks, tags })
        for (const auto& item : list)
            for (char c : item.back())
                if (!pixelGlyph(c))
                    throw Failure { std::string("no scale figure for '") + c + "' in " + item.back() };
    for (const auto& m : meterMarks) {
        // The mark is placed by the LED formula, so a number off the meter would put its figure
        // beside nothing.
        const double k = numberField(m[0], "meter-marks");
        if (k < 1 || k > leds.segments)
            throw Failure { "meter-marks: segment " + m[0] + " is not on the meter" };
    }
    // The same condition as for ledBar, measured against the meter and not the whole image.
    if (2 * leds.segments - 1 + leds.over > meterH)
        throw Failure { "meter-size must hold 2 x segments - 1 + over rows" };

    return drawStrip(w, h, 1, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        source(cr, color);
        cairo_paint(cr);
        // Plates: one per strip or unit, lit from above, with a dark seam around.
        cairo_set_line_width(cr, 1);
        for (const auto& p : plates) {
            const double x = numberField(p[0], "plates"), y = numberField(p[1], "plates");
            const double pw = numberField(p[2], "plates"), ph = numberField(p[3], "plates");
            // Half a pixel in, so the seam stroked along this path fills exactly the plate's
            // outermost pixels.
            cairo_rectangle(cr, x + 0.5, y + 0.5, pw - 1, ph - 1);
            verticalGradient(cr, y, y + ph, plate.scaled(1.12), plate.scaled(0.92));
            cairo_fill_preserve(cr);
            source(cr, { 0, 0, 0, 0.55 });
            cairo_stroke(cr);
            // A light line just inside the seam's upper edge makes the plate look raised.
            cairo_move_to(cr, x + 1, y + 1.5);
            cairo_line_to(cr, x + pw - 1, y + 1.5);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
            cairo_stroke(cr);
        }
        // Fader slots and their scale.
        const double travel = faderH - cap;
        for (const auto& fd : faders) {
            const double x = numberField(fd[0], "faders"), y = numberField(fd[1], "faders");
            const double cx = x + faderW / 2.0;
            // Where the cap's middle stands at either end of the travel, half a cap from the
            // fader's top and bottom.
            const double top = y + cap / 2.0, bottom = y + faderH - cap / 2.0;
            for (const auto& m : marks) {
                const double v = numberField(m[0], "marks");
                // With a fader of 163, a cap of 27 and y = 0 the middle goes from 13.5 to 149.5.
                // The value 127 of a 0 to 127 range lands on row 13, 64 on row 80 and 0 on row
                // 149.
                const double row = std::floor(top + travel * (rangeMax - v) / (rangeMax - rangeMin));
                // Compares the printed figure and not the value, so the mark labelled "0" stands
                // out wherever it lies in the range.
                const bool major = m[1] == "0";
                source(cr, major ? ink : scaleInk);
                // Leaves the middle free for the slot: at a width of 16 the ticks are 4 long, from
                // 1 to 5 and from 11 to 15, with the slot between 6 and 10.
                const double tick = std::floor(faderW / 2.0) - 4;
                cairo_rectangle(cr, x + 1, row, tick, 1);
                cairo_rectangle(cr, x + faderW - 1 - tick, row, tick, 1);
                cairo_fill(cr);
                // The figures end one pixel left of the fader. With any other side the ticks are
                // drawn without them.
                if (fd[2] == "l")
                    pixelText(cr, m[1], x - 1, row, 1, major ? ink : scaleInk);
            }
            // The slot: a dark groove the cap runs in.
            const double slotX = std::floor(cx) - 2;
            // Runs 3 pixels past the cap's middle at both ends, so that the groove does not end
            // exactly at the last mark.
            roundedRect(cr, slotX, top - 3, 4, bottom - top + 6, 2);
            source(cr, { 0.02, 0.02, 0.03, 1 });
            cairo_fill(cr);
            // Its lower lip catches the light.
            cairo_rectangle(cr, slotX + 1, bottom + 3, 2, 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
            cairo_fill(cr);
        }
        // Meters: dark glass with the LEDs unlit, the scale beside.
        for (const auto& mt : meters) {
            const double x = numberField(mt[0], "meters"), y = numberField(mt[1], "meters");
            // A black border one pixel wide, which the glass then covers except at its edge.
            cairo_rectangle(cr, x - 1, y - 1, meterW + 2, meterH + 2);
            source(cr, { 0, 0, 0, 1 });
            cairo_fill(cr);
            cairo_rectangle(cr, x, y, meterW, meterH);
            source(cr, kLedGlass);
            cairo_fill(cr);
            // Uses the same LedColumn code as ledBar, with lit off. Both images put their LEDs on
            // the same rows if they are given the same options and size.
            leds.draw(cr, x, y, meterW, meterH, false);
            if (mt[2] != "l")
                continue;
            for (const auto& m : meterMarks) {
                // Repeats the row formula of LedColumn::draw, and the two must stay alike: in a
                // meter 64 high, segment 20 and its figure are both on row 25.
                const double row = y + meterH - 2 * numberField(m[0], "meter-marks") + 1;
                pixelText(cr, m[1], x - 2, row, 1, scaleInk);
            }
        }
        for (const auto& l : lamps) {
            const double d = numberField(l[2], "leds");
            // The manifest gives the corner of the lamp's box; half the diameter leads to its
            // centre.
            const double x = numberField(l[0], "leds") + d / 2, y = numberField(l[1], "leds") + d / 2;
            cairo_arc(cr, x, y, d / 2 - 0.5, 0, 2 * M_PI);
            source(cr, { 0.08, 0.08, 0.09, 1 });
            cairo_fill(cr);
            cairo_arc(cr, x, y, (d / 2 - 0.5) * 0.8, 0, 2 * M_PI);
            // A quarter of the colour's brightness, on a dark disc whose outer fifth remains as
            // the rim.
            source(cr, lampColor.scaled(0.25));
            cairo_fill(cr);
        }
        qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
        // Draws a list of texts centred on x with their top at y. Both coordinates are rounded,
        // since small text placed on fractions of a pixel looks blurred.
        const auto centred = [&](const std::vector<std::vector<std::string>>& list, const char* key,
                                 double size, const Rgba& colour) {
            const qb::draw::FontSpec face { font, static_cast<float>(size), true, false, false };
            const qb::draw::FontMetrics metrics = engine.metrics(face);
            for (const auto& l : list) {
                const double x = numberField(l[0], key), y = numberField(l[1], key);
                const double width = engine.measure(face, l[2]).width;
                source(cr, colour);
                engine.draw(cr, face, l[2], std::round(x - width / 2), std::round(y + metrics.ascent));
            }
        };
        // All texts come after the plates, faders and meters, so none of those can cover them.
        centred(titles, "titles", titleSize, titleInk);
        centred(labels, "labels", labelSize, ink);
        const qb::draw::FontSpec captionFace { font, 11.0f, false, false, false };
        source(cr, ink);
        for (const auto& c : captions)
            engine.draw(cr, captionFace, c[2], numberField(c[0], "captions"),
                numberField(c[1], "captions") + engine.metrics(captionFace).ascent);
        // Tags use the pixel font, centred on x with their middle row on y.
        for (const auto& t : tags)
            pixelText(cr, t[2], numberField(t[0], "tags"), numberField(t[1], "tags"), 0, ink);
    });
}

// A light line along the top edge and a dark one along the bottom: a surface lit from above.
void litEdges(cairo_t* cr, double w, double h, double light, double dark)
{
    // The line centres lie half a pixel inside the edges, so each line fills exactly one row.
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

// List-row bands: 0 a plain row, 1 highlighted, 2 highlighted without focus.
qb::draw::Image listRow(Options& o)
{
    const auto [w, h] = o.size();
    const int bands = o.integer("bands", 2, 2, 3);
    const Rgba color = o.color("color", "#1b1c1f");
    const Rgba highlight = o.color("highlight", "#109bbe");
    // Read even when only two bands are drawn, so that an entry may give the option without finish
    // refusing it.
    const Rgba idle = o.color("idle", "#4a4d52");
    o.finish();
    return drawStrip(w, h, bands, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const Rgba c = f.index == 0 ? color : (f.index == 1 ? highlight : idle);
        verticalGradient(cr, 0, f.h, c.scaled(1.25), c.scaled(0.8));
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        // Drawn over the gradient in every band, which keeps neighbouring rows apart even in the
        // same colour.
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
        // Pressed, the arrow moves half a pixel right and down and the face gets darker.
        const double cx = f.w / 2 + (pressed ? 0.5 : 0), cy = f.h / 2 + (pressed ? 0.5 : 0);
        // s turns the triangle round: for "up" the base lies below the centre and the tip above.
        // At 16 x 16, d is 4.48, so the base is at about 10.2 and the tip at 5.3.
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
            // Not more than half the width, or the two corners would overlap, and not more than
            // the height, or the arcs would leave the frame: 12 x 4 gives 4.
            const double r = std::min(f.w / 2, f.h);
            cairo_new_sub_path(cr);
            // Only the outer end is rounded. The side that touches the next piece stays straight
            // over the full width.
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
        // Set after the path is built, which cairo allows because path and source are independent.
        // The pattern is released after the fill.
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        if (part == "grip") {
            cairo_set_line_width(cr, 1);
            // A line on every second row, kept off the last one: a height of 8 gives lines at 1.5,
            // 3.5 and 5.5.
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
        // All three parts use the same vertical gradient and edge lines, so no seam shows where
        // the stretched centre meets the ends.
        verticalGradient(cr, 0, f.h, color.scaled(1.5), color.scaled(0.75));
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        litEdges(cr, f.w, f.h, 0.25, 0.6);
        if (part != "centre") {
            // The left end gets a light outer edge and the right end a dark one, as if lit from
            // the upper left. The centre has neither, since stretching would widen it.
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
// A rounded plate under a glyph or text, filling the frame.
void drawPlate(const Frame& f, const Rgba& plate)
{
    // The corner radius is a fifth of the shorter side. The half pixel inset keeps the outline
    // whole inside the frame.
    roundedRect(f.cr, 0.5, 0.5, f.w - 1, f.h - 1, std::min(f.w, f.h) * 0.2);
    verticalGradient(f.cr, 0, f.h, plate.scaled(1.4), plate.scaled(0.7));
    cairo_fill_preserve(f.cr);
    source(f.cr, { 0, 0, 0, 0.7 });
    cairo_set_line_width(f.cr, 1);
    cairo_stroke(f.cr);
}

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
        // Only the first of two frames is dimmed; a single frame is drawn in full.
        const bool dim = frames == 2 && f.index == 0;
        const auto paint = [&] {
            if (plate)
                drawPlate(f, *plate);
            // A label takes 0.22 of the height, at least 7, from the bottom, and the glyph is
            // centred in what remains. At a height of 48 that is 10.56, and without a label the
            // glyph has the whole frame.
            const double labelH = label.empty() ? 0 : std::max(7.0, f.h * 0.22);
            source(cr, color);
            glyph(cr, g, 1, 1, f.w - 2, f.h - 2 - labelH, true);
            if (!label.empty())
                centredText(
                    cr, label, "DejaVu Sans", labelH * 0.9, true, f.w / 2, f.h - labelH / 2 - 1, color);
        };
        // Plate, glyph and label are faded together as one layer, so the plate does not show
        // through the glyph.
        if (dim)
            faded(cr, 0.35, paint);
        else
            paint();
    });
}

// --- Graph art: a perspective chart grid, text strips and value tags.

// Comma-separated whole numbers: "x,y" or "left,top,right,bottom".
std::vector<double> numberList(const std::string& text, size_t count, const char* key)
{
    std::vector<double> out;
    // Runs up to and including the end, so "1,2," has a third, empty piece, and an empty text has
    // one. Both fail to parse.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        double v = 0;
        const auto r = std::from_chars(text.data() + start, text.data() + end, v);
        // Values are read as doubles, so "1.5" is accepted as well. Blanks are not skipped, unlike
        // in numberField, and there is no limit on the size of a value.
        if (r.ec != std::errc() || r.ptr != text.data() + end)
            throw Failure { std::string(key) + " must be " + std::to_string(count) + " numbers" };
        out.push_back(v);
        start = end + 1;
    }
    if (out.size() != count)
        throw Failure { std::string(key) + " must be " + std::to_string(count) + " numbers" };
    return out;
}

std::vector<std::string> splitList(const std::string& text, char separator)
{
    std::vector<std::string> out;
    // Keeps empty pieces and returns at least one string. drawEntry, textStrip and perspectiveGrid
    // count on that when they take the first picture or use the size as a frame count.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void leftText(
    cairo_t* cr, const std::string& text, double size, bool bold, double x, double y, const Rgba& color)
{
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    const qb::draw::FontSpec font { "DejaVu Sans", static_cast<float>(size), bold, false, false };
    source(cr, color);
    // Here y is the top of the text, so the ascent is added to reach the baseline.
    engine.draw(cr, font, text, x, y + engine.metrics(font).ascent);
}

double textWidth(const std::string& text, double size, bool bold)
{
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    // Must describe the same font as leftText, since callers use the width to place what leftText
    // then draws.
    const qb::draw::FontSpec font { "DejaVu Sans", static_cast<float>(size), bold, false, false };
    return engine.measure(font, text).width;
}

// A time span in seconds as a short label: "250ms", "2s", "2.5s".
std::string timeLabel(double seconds)
{
    // Rounds to whole milliseconds below one second, so 3 * 0.1, which is not exactly 0.3, still
    // reads "300ms". From one second on, a small tolerance decides whether the value counts as
    // whole: 2 gives "2s" and 2.5 gives "2.5s".
    char text[32];
    if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%dms", static_cast<int>(std::lround(seconds * 1000)));
    else if (std::fabs(seconds - std::round(seconds)) < 1e-9)
        std::snprintf(text, sizeof text, "%ds", static_cast<int>(std::lround(seconds)));
    else
        std::snprintf(text, sizeof text, "%.1fs", seconds);
    return text;
}

// A time axis along a floor that recedes up and to the right, a level axis on the left wall
// and a frequency axis in depth (20 Hz at the front, 20 kHz at the back, logarithmic), one
// frame per time span.
qb::draw::Image perspectiveGrid(Options& o)
{
    const auto [w, h] = o.size();
    // The front left corner of the floor. Width goes right from it, height goes up, and depth goes
    // right and up by equal amounts.
    const std::vector<double> origin = numberList(o.text("origin", "39,293"), 2, "origin");
    const double width = o.integer("width", 280, 1, 4096);
    const double height = o.integer("height", 84, 1, 4096);
    const double depth = o.integer("depth", 90, 0, 4096);
    const double lowest = o.integer("levels", -60, -200, -1);
    // Each span makes one frame. Since splitList returns at least one piece, there is at least one
    // frame.
    std::vector<double> spans;
    for (const std::string& s : splitList(o.text("spans", "1"), ','))
        spans.push_back(numberList(s, 1, "spans")[0]);
    const Rgba color = o.color("color", "#08121c");
    const Rgba lineColor = o.color("line", "#28465f");
    const Rgba textColor = o.color("text", "#86a9c8");
    o.finish();
    // Also refuses NaN. A span is a divisor below, so zero must not get through.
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
        // Depth adds the same amount to x and takes it from y, which is a slanted view at 45
        // degrees without a vanishing point. With the default origin and depth the back corner of
        // the floor is at (129, 203).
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
        // Takes the first step that gives five divisions or fewer. A span of 1 takes 0.2 (five)
        // and a span of 2 takes 0.5 (four). The small tolerance guards against rounding in the
        // division. Above 100 seconds no step fits, and the whole span becomes a single division.
        for (double s : { 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0, 10.0, 20.0 }) {
            if (span / s <= 5.0 + 1e-9) {
                step = s;
                break;
            }
        }
        const double labelSize = 8;
        // k counts half steps, so even values are the labelled lines and odd ones the fainter
        // lines between. For a span of 1 on a width of 280, k = 2 is 0.2 s and lies 56 pixels from
        // the origin.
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
            // Centred under its line, but moved inwards where it would leave the image at either
            // side.
            leftText(cr, label, labelSize, false, std::clamp(x - tw / 2, 0.0, f.w - tw), y0 + 3, textColor);
        }
        // Frequency lines across the floor and up the back of the wall.
        for (const auto& [hz, label] : { std::pair { 20.0, "20" }, std::pair { 100.0, "100" },
                 std::pair { 1000.0, "1k" }, std::pair { 10000.0, "10k" }, std::pair { 20000.0, "20k" } }) {
            // Logarithmic depth: 20 kHz is 1000 times 20 Hz, so dividing by log(1000) maps the
            // range to 0 to 1. At a depth of 90, 1 kHz lies at 0.566 * 90, rounded to 51.
            const double d = std::round(std::log(hz / 20.0) / std::log(1000.0) * depth);
            source(cr, lineColor);
            cairo_move_to(cr, x0 + d, y0 - d + 0.5);
            cairo_line_to(cr, x0 + width + d, y0 - d + 0.5);
            cairo_stroke(cr);
            // The same frequency carried on up the left wall, starting where its floor line meets
            // it.
            cairo_move_to(cr, x0 + d + 0.5, y0 - d);
            cairo_line_to(cr, x0 + d + 0.5, y0 - d - height);
            cairo_stroke(cr);
            leftText(cr, label, labelSize, false, x0 + width + d + 4, y0 - d - 5, textColor);
        }
        leftText(cr, "Hz", labelSize, true, x0 + width + depth + 4, y0 - depth - 16, textColor);
        // Level lines on the wall and the back.
        for (double db = lowest; db <= 0; db += 20) {
            // The lowest level lies on the floor and 0 at the full height: with -60 and a height
            // of 84, -40 is 28 rows up. Half a pixel is added for a sharp line.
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
        // The back wall's outline. The two strokes after it trace the front and side edges of the
        // floor and the left wall.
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
    // Without texts the list holds one empty string, which gives a single frame with just the
    // plate, if there is one.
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
        // Fits the text by height or by its estimated width: five characters on 62 x 30 give
        // min(21.6, 62 / 3.1) = 20. The count is in bytes, so text outside ASCII comes out
        // smaller. The maximum avoids dividing by zero for an empty text.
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
    // The box is given by its edges, left, top, right, bottom, and not by a width and height.
    const std::vector<double> box = numberList(o.text("box", "0,0,0,0"), 4, "box");
    const std::vector<double> pin = numberList(o.text("pin", "0,0"), 2, "pin");
    const Rgba color = o.color("color", "#2b5f8a");
    const Rgba selected = o.color("selected", "#ccff00");
    o.finish();
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        // Frame 2, the inactive look, is painted in the normal colours and then dimmed as a whole
        // below.
        const bool isSelected = f.index == 1;
        const auto paint = [&] {
            // The body reaches down to the value box; a pin below it hangs on a stem.
            const double bodyBottom = std::min(f.h, box[3] + 2);
            const Rgba body = isSelected ? color.mixed(selected, 0.35) : color;
            // The outline stays half a pixel inside the body, which ends 2 rows below the box or
            // at the frame's edge.
            roundedRect(cr, 0.5, 0.5, f.w - 1, bodyBottom - 1, 2);
            verticalGradient(cr, 0, bodyBottom, body.scaled(1.35), body.scaled(0.8));
            cairo_fill_preserve(cr);
            source(cr, isSelected ? selected : body.scaled(0.45));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // The stem is needed only when the pin lies below the body: with a body down to 16 and
            // a pin at 24 it runs from 16 to 25.
            if (pin[1] >= bodyBottom) {
                source(cr, isSelected ? selected : body.scaled(1.6));
                cairo_move_to(cr, pin[0] + 0.5, bodyBottom);
                cairo_line_to(cr, pin[0] + 0.5, pin[1] + 1);
                cairo_stroke(cr);
            }
            // A square of 3 x 3 pixels around the pin's point. It is drawn after the stem so that
            // it covers the stem's end.
            cairo_rectangle(cr, pin[0] - 1, pin[1] - 1, 3, 3);
            source(cr, isSelected ? selected : Rgba { 0.95, 0.95, 0.95, 1 });
            cairo_fill(cr);
            // The value box, dark and recessed.
            cairo_rectangle(cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
            // The box holds only a dark ground; no value is drawn into it.
            source(cr, { 0.02, 0.04, 0.07, 1 });
            cairo_fill(cr);
            // The name beside the box where it fits, else above it.
            const double size = 8;
            const Rgba ink = isSelected ? Rgba { 1, 1, 1, 1 } : Rgba { 0.86, 0.9, 0.94, 1 };
            // Beside the box the label starts at 6, so the box's left edge must leave room for its
            // measured width. Otherwise the label is centred over the tag at the very top.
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

// --- Plates and pixel fonts.

// An image drawn from drawing operations (Plates.h), optionally on a flat or brushed ground;
// with several frames, image operations take the matching frame of their strip.
qb::draw::Image plate(Options& o, const std::string& name, const EarlierImages& earlier)
{
    // Reads its options, parses the operations once and then replays them for each frame over the
    // optional ground.
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 4096);
    const auto ground = o.colorOrNone("color", "none");
    const std::string finish = o.text("finish", "flat");
    const std::string opsText = o.text("ops", "");
    o.finish();
    if (finish != "flat" && finish != "brushed")
        throw Failure { "finish must be flat or brushed" };
    // Optional so that it can be built inside the try block and still live on for the callback.
    std::optional<PlateOps> ops;
    try {
        // Built before drawStrip, so an error in the operations is reported before an image is
        // allocated.
        ops.emplace(opsText, earlier);
    } catch (const PlateError& e) {
        // Changes the error's type, because drawOne catches only Failure and adds the line and
        // name there.
        throw Failure { e.why };
    }
    // Seeded by the name as for the panel, so the same entry gives the same brushing on every run.
    uint32_t seed0 = 2166136261u;
    for (char c : name)
        seed0 = (seed0 ^ static_cast<uint8_t>(c)) * 16777619u;
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        // The finish matters only where there is a ground; without a colour the operations paint
        // on clear pixels.
        if (ground) {
            verticalGradient(cr, 0, f.h, ground->scaled(1.12), ground->scaled(0.82));
            cairo_paint(cr);
            if (finish == "brushed") {
                // Each frame starts from a copy of the seed, so all frames have the same grain and
                // the ground does not flicker when a control switches between them.
                uint32_t seed = seed0;
                cairo_set_line_width(cr, 1);
                for (int y = 0; y < static_cast<int>(f.h); ++y) {
                    seed = seed * 1664525u + 1013904223u;
                    cairo_set_source_rgba(cr, 1, 1, 1, ((seed >> 24) & 0xFF) / 255.0 * 0.045);
                    cairo_move_to(cr, 0, y + 0.5);
                    cairo_line_to(cr, f.w, y + 0.5);
                    cairo_stroke(cr);
                }
            }
        }
        ops->paint(cr, f.index);
    });
}

// 4 x 7 dot patterns, row by row from the top, '#' lit; in a cell five dots wide the fifth
// column is the space between glyphs. "m" needs all five dots for its three stems (four read
// as "n") and so a cell six dots wide.
const std::map<char, std::array<const char*, 7>>& pixelGlyphs()
{
    // Built on first use and shared afterwards. The rows are C strings, so their width comes from
    // their length, which is how the drawer handles four and five dots alike.
    static const std::map<char, std::array<const char*, 7>> glyphs {
        { '0', { ".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##." } },
        { '1', { "..#.", ".##.", "..#.", "..#.", "..#.", "..#.", ".###" } },
        { '2', { ".##.", "#..#", "...#", "..#.", ".#..", "#...", "####" } },
        { '3', { "###.", "...#", "...#", ".##.", "...#", "...#", "###." } },
        { '4', { "..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#." } },
        { '5', { "####", "#...", "###.", "...#", "...#", "#..#", ".##." } },
        { '6', { ".##.", "#...", "#...", "###.", "#..#", "#..#", ".##." } },
        { '7', { "####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.." } },
        { '8', { ".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##." } },
        { '9', { ".##.", "#..#", "#..#", ".###", "...#", "...#", ".##." } },
        { ' ', { "....", "....", "....", "....", "....", "....", "...." } },
        { '.', { "....", "....", "....", "....", "....", "....", ".##." } },
        { ',', { "....", "....", "....", "....", ".##.", "..#.", ".#.." } },
        { '=', { "....", "....", "####", "....", "####", "....", "...." } },
        { '/', { "...#", "..#.", "..#.", ".#..", ".#..", "#...", "#..." } },
        { '-', { "....", "....", "....", "####", "....", "....", "...." } },
        { '+', { "....", "..#.", "..#.", "####", "..#.", "..#.", "...." } },
        { ':', { "....", ".#..", ".#..", "....", ".#..", ".#..", "...." } },
        { '*', { "....", "#.#.", ".#..", "###.", ".#..", "#.#.", "...." } },
        { '[', { ".##.", ".#..", ".#..", ".#..", ".#..", ".#..", ".##." } },
        { ']', { ".##.", "..#.", "..#.", "..#.", "..#.", "..#.", ".##." } },
        { '%', { "#..#", "...#", "..#.", ".#..", "#...", "#..#", "...." } },
        { 'B', { "###.", "#..#", "#..#", "###.", "#..#", "#..#", "###." } },
        { 'F', { "####", "#...", "#...", "###.", "#...", "#...", "#..." } },
        { 'H', { "#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#" } },
        { 'I', { "###.", ".#..", ".#..", ".#..", ".#..", ".#..", "###." } },
        { 'N', { "#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#" } },
        { 'd', { "...#", "...#", ".###", "#..#", "#..#", "#..#", ".###" } },
        { 'k', { "#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#" } },
        { 'm', { ".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#" } },
        { 's', { "....", "....", ".###", "#...", ".##.", "...#", "###." } },
        { 'z', { "....", "....", "####", "..#.", ".#..", "#...", "####" } },
    };
    return glyphs;
}

// One glyph per frame from the built-in 4 x 7 dot font, scaled by whole pixels into the cell
// (left-aligned, so a five-dot cell keeps one column of space) and centred vertically: crisp
// at the small sizes of panel read-outs.
qb::draw::Image pixelGlyphStrip(Options& o)
{
    const std::pair<int, int> size = o.size();
    const int w = size.first, h = size.second;
    const std::string chars = o.text("chars", "0123456789");
    const Rgba color = o.color("color", "#f0f0f0");
    const auto glow = o.colorOrNone("glow", "none");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    if (chars.empty() || chars.size() > 256)
        throw Failure { "chars must hold 1 to 256 characters" };
    // The largest whole factor at which 5 x 7 dots fit the cell: 12 x 16 gives min(2, 2) = 2. It
    // is at least 1, and in a smaller cell the frame's clip cuts off what does not fit.
    const int scale = std::max(1, std::min(w / 5, h / 7));
    for (char c : chars) {
        if (!pixelGlyphs().count(c))
            throw Failure { std::string("no dot glyph for \"") + c + "\"" };
        // A glyph five dots wide would touch its neighbour without a sixth column. The first row
        // is enough to tell the width, as all rows of a glyph are equally long.
        if (std::strlen(pixelGlyphs().at(c)[0]) > 4 && w < 6 * scale)
            throw Failure { std::string("\"") + c + "\" needs a cell six dots wide" };
    }
    return drawStrip(w, h, static_cast<int>(chars.size()), background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const auto& rows = pixelGlyphs().at(chars[static_cast<size_t>(f.index)]);
        // The five-dot cell is centred as a whole and the glyph starts at its left: at scale 2 in
        // a 12 x 16 cell both offsets are 1.
        const int x0 = (w - 5 * scale) / 2, y0 = (h - 7 * scale) / 2;
        // The halo of all dots goes down before any dot, so a halo cannot tint a dot beside it.
        // Without a glow colour the first pass is left out.
        for (int pass = glow ? 0 : 1; pass < 2; ++pass) {
            for (int r = 0; r < 7; ++r) {
                const char* row = rows[static_cast<size_t>(r)];
                // Ends at the string's terminator, so rows of any length work.
                for (int c = 0; row[c] != 0; ++c) {
                    if (row[c] != '#')
                        continue;
                    if (pass == 0) {
                        // A faint halo one pixel around each dot, as a lit segment spills.
                        cairo_rectangle(cr, x0 + c * scale - 1, y0 + r * scale - 1, scale + 2, scale + 2);
                        // Halos of neighbouring dots overlap, and there the faint colour adds up.
                        source(cr, glow->withAlpha(glow->a * 0.25));
                    } else {
                        cairo_rectangle(cr, x0 + c * scale, y0 + r * scale, scale, scale);
                        source(cr, color);
                    }
                    cairo_fill(cr);
                }
            }
        }
    });
}

} // namespace

// Lets other code read a colour in the manifest's notation. A bad text gives an empty result and
// not an exception, since Failure is private to the unnamed namespace. "none" is a bad text here.
std::optional<std::array<double, 4>> colourFromText(const std::string& text)
{
    try {
        const Rgba c = Options::parseColor(text, "colour");
        return std::array<double, 4> { c.r, c.g, c.b, c.a };
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// Makes the path helper callable from outside the unnamed namespace. It only adds to the path;
// filling or stroking is up to the caller.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    roundedRect(cr, x, y, w, h, r);
}

int frameHeightOf(const ManifestEntry& entry, const qb::draw::Image& image)
{
    // Works out a frame's height from the "size" option as written: "40x20" with an image 60 high
    // gives 20, that is three frames.
    const auto size = entry.options.find("size");
    if (size != entry.options.end()) {
        const size_t x = size->second.find('x');
        const int h = x == std::string::npos ? 0 : std::atoi(size->second.c_str() + x + 1);
        // The option is used only if whole frames fill the image. atoi gives 0 for text that is no
        // number, which fails the test too, and the image then counts as one frame.
        if (h > 0 && image.height() % h == 0)
            return h;
    }
    return image.height();
}

namespace {

std::optional<qb::draw::Image> drawOne(
    const ManifestEntry& entry, const EarlierImages& earlier, std::string& error)
{
    // A fresh record of used keys for each picture, so one entry's options cannot excuse
    // another's.
    Options o(entry);
    try {
        // The value is dropped. Asking for it marks the key as used, so that finish in the drawers
        // does not refuse an option that belongs to the caller.
        o.text("type", "PNG");
        // Read by the generator: an image that only other images are made of.
        o.text("internal", "no");
        // The kind's spelling in the manifest decides the drawer. Only the drawers with a
        // name-seeded surface get the name, and only plate gets the earlier images.
        if (entry.kind == "plate")
            return plate(o, entry.name, earlier);
        if (entry.kind == "pixel-glyphs")
            return pixelGlyphStrip(o);
        if (entry.kind == "knob")
            return knob(o);
        if (entry.kind == "fader-cap")
            return faderCap(o);
        if (entry.kind == "fader-track")
            return faderTrack(o);
        if (entry.kind == "slider")
            return slider(o);
        if (entry.kind == "button")
            return button(o);
        if (entry.kind == "led")
            return led(o);
        if (entry.kind == "meter")
            return meter(o);
        if (entry.kind == "panel")
            return panel(o, entry.name);
        if (entry.kind == "faceplate")
            return faceplate(o, entry.name);
        if (entry.kind == "glyphs")
            return glyphs(o);
        if (entry.kind == "asciifont")
            return asciiFont(o);
        if (entry.kind == "framecode")
            return frameCode(o);
        if (entry.kind == "strip-button")
            return stripButton(o);
        if (entry.kind == "led-bar")
            return ledBar(o);
        if (entry.kind == "console")
            return consoleBack(o);
        if (entry.kind == "list-row")
            return listRow(o);
        if (entry.kind == "scroll-arrow")
            return scrollArrow(o);
        if (entry.kind == "scroll-part")
            return scrollPart(o);
        if (entry.kind == "title-band")
            return titleBand(o);
        if (entry.kind == "icon")
            return icon(o);
        if (entry.kind == "perspective-grid")
            return perspectiveGrid(o);
        if (entry.kind == "text-strip")
            return textStrip(o);
        if (entry.kind == "value-tag")
            return valueTag(o);
        // Thrown and not returned, so that it goes through the handler below and gets the same
        // line and name in front.
        throw Failure { "unknown kind \"" + entry.kind + "\"" };
    } catch (const Failure& f) {
        error = "line " + std::to_string(entry.line) + " (" + entry.name + "): " + f.why;
        return std::nullopt;
    }
}

} // namespace

std::optional<qb::draw::Image> drawEntry(const ManifestEntry& entry, std::string& error)
{
    // For callers without earlier images to refer to; the variants are handled in the other
    // overload.
    return drawEntry(entry, EarlierImages {}, error);
}

std::optional<qb::draw::Image> drawEntry(
    const ManifestEntry& entry, const EarlierImages& earlier, std::string& error)
{
    const auto key = entry.options.find("variant-key");
    const auto values = entry.options.find("variant-values");
    // The usual case: an entry without either variant option is drawn as it stands.
    if (key == entry.options.end() && values == entry.options.end())
        return drawOne(entry, earlier, error);
    // One option without the other, or an empty key, has no clear meaning and is refused before
    // anything is drawn.
    if (key == entry.options.end() || values == entry.options.end() || key->second.empty()) {
        error = "line " + std::to_string(entry.line) + " (" + entry.name
            + "): variant-key and variant-values go together";
        return std::nullopt;
    }
    // One picture per value with that option set, stacked in order (a control picks its
    // variant by moving down whole pictures).
    std::vector<qb::draw::Image> pictures;
    // With "red|green" two pictures are drawn. Since splitList returns at least one piece, the
    // first picture used below exists.
    for (const std::string& value : splitList(values->second, '|')) {
        // Works on a copy, so the caller's entry stays unchanged. The two variant keys are taken
        // out because no drawer reads them and finish would report them as unknown.
        ManifestEntry one = entry;
        one.options.erase("variant-key");
        one.options.erase("variant-values");
        // Replaces the option if the entry already has it. An empty value makes the drawer use its
        // default for that option.
        one.options[key->second] = value;
        std::optional<qb::draw::Image> picture = drawOne(one, earlier, error);
        // drawOne has already written the error, so it is passed on as it is.
        if (!picture)
            return std::nullopt;
        // All pictures must match the first, because the stack has one width and is stepped
        // through by one fixed height.
        if (!pictures.empty()
            && (picture->width() != pictures[0].width() || picture->height() != pictures[0].height())) {
            error = "line " + std::to_string(entry.line) + " (" + entry.name + "): variants differ in size";
            return std::nullopt;
        }
        pictures.push_back(std::move(*picture));
    }
    const int w = pictures[0].width();
    const int h = pictures[0].height();
    // The same height limit as in drawStrip, needed again because each picture passed it only on
    // its own.
    if (static_cast<int64_t>(h) * static_cast<int64_t>(pictures.size()) > 32767) {
        error = "line " + std::to_string(entry.line) + " (" + entry.name + "): variants too tall";
        return std::nullopt;
    }
    qb::draw::Image stacked(w, h * static_cast<int>(pictures.size()));
    for (size_t k = 0; k < pictures.size(); ++k) {
        // Makes sure that all drawing has reached the pixels before they are copied.
        pictures[k].flush();
        // Copied row by row, as only w * 4 bytes of each row are pixels and rows may be padded
        // beyond that. Picture k starts at row k * h: with three pictures of 40 rows, the last
        // fills rows 80 to 119.
        for (int y = 0; y < h; ++y)
            std::memcpy(stacked.row(static_cast<int>(k) * h + y), pictures[k].row(y), size_t(w) * 4);
    }
    // The rows were written directly, so cairo has to be told before the image is used.
    stacked.markDirty();
    return stacked;
}

} // namespace qb::resgen
