#pragma once
// What the drawers of the image kinds share: colours, reading an entry's options, path and
// text helpers, and drawing a strip frame by frame. The drawers themselves live in files named
// for what they draw; drawEntry (Drawers.h) picks one by the entry's kind.

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Manifest.h"
#include "Plates.h"
#include "sdk/draw/Image.h"

namespace qb::resgen::detail {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    Rgba scaled(double f) const
    {
        return { std::clamp(r * f, 0.0, 1.0), std::clamp(g * f, 0.0, 1.0), std::clamp(b * f, 0.0, 1.0), a };
    }
    Rgba mixed(const Rgba& o, double t) const
    {
        return { r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t };
    }
    Rgba withAlpha(double alpha) const { return { r, g, b, alpha }; }
};

struct Failure {
    std::string why;
};

// Reads and checks the options of one entry; every key must be used.
class Options {
public:
    explicit Options(const ManifestEntry& e)
        : entry_(e)
    {
    }

    // The size under `key`; without a fallback the key is required.
    std::pair<int, int> size(const char* key = "size", const char* fallback = nullptr)
    {
        std::string v = take(key);
        if (v.empty() && fallback)
            v = fallback;
        if (v.empty())
            throw Failure { std::string(key) + "=WxH is required" };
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
        return v.empty() ? fallback : number(v, key, lo, hi);
    }
    double real(const char* key, double fallback, double lo, double hi)
    {
        const std::string v = take(key);
        if (v.empty())
            return fallback;
        double d = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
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
        if (v == "none" || v == "transparent")
            return std::nullopt;
        return parseColor(v, key);
    }
    Rgba color(const char* key, const char* fallback)
    {
        std::string v = take(key);
        return parseColor(v.empty() ? fallback : v, key);
    }
    void finish() const
    {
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
            const auto r = std::from_chars(v.data() + 1, v.data() + v.size(), x, 16);
            if (r.ec == std::errc() && r.ptr == v.data() + v.size()) {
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
        used_.insert(key);
        const auto it = entry_.options.find(key);
        return it == entry_.options.end() ? std::string() : it->second;
    }
    static int number(const std::string& v, const char* key, int lo, int hi)
    {
        int n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < lo || n > hi)
            throw Failure { std::string(key) + " must be a whole number in [" + std::to_string(lo) + ", "
                + std::to_string(hi) + "]" };
        return n;
    }

    const ManifestEntry& entry_;
    std::set<std::string> used_;
};

void source(cairo_t* cr, const Rgba& c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void verticalGradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom);
// Degrees, 0 up, clockwise.
void polar(double cx, double cy, double r, double deg, double& x, double& y);
void centredText(cairo_t* cr, const std::string& text, const std::string& family, double size, bool bold,
    double cx, double cy, const Rgba& color);
// Draws `paint` into a group and lays it down at `alpha`: the disabled look.
void faded(cairo_t* cr, double alpha, const std::function<void()>& paint);

struct Frame {
    cairo_t* cr;
    double w, h;
    int index, count;
    double t() const { return count > 1 ? static_cast<double>(index) / (count - 1) : 0.0; }
};

using FrameDrawer = std::function<void(const Frame&)>;

// An image of `frames` frames of w x h, each drawn by `draw` on the background (none: clear);
// Failure when the image is too large or cannot be made.
qb::draw::Image drawStrip(
    int w, int h, int frames, const std::optional<Rgba>& background, const FrameDrawer& draw);
// A rounded plate under a glyph or text, filling the frame.
void drawPlate(const Frame& f, const Rgba& plate);

// A list option: items separated by ';', each of at least `fields` comma-separated fields;
// the last field keeps any further commas (it is a text).
std::vector<std::vector<std::string>> listOption(
    Options& o, const char* key, size_t fields, const char* shape);
// A number field of a list item (leading blanks allowed); Failure naming key otherwise.
double numberField(const std::string& field, const char* key);
// Comma-separated whole numbers: "x,y" or "left,top,right,bottom".
std::vector<double> numberList(const std::string& text, size_t count, const char* key);
std::vector<std::string> splitList(const std::string& text, char separator);

// The line-art symbols (Symbols.cpp): the symbol of that name centred in the box (x, y, w, h),
// stroked and filled in the current source; the option "glyph", Failure for an unknown name.
void glyph(cairo_t* cr, const std::string& name, double x, double y, double w, double h, bool lit);
std::string glyphOption(Options& o);

// The meter's LED column: one LED row per segment counted from the bottom with a dark row
// between (segment k sits on row h - 2k + 1), and the over lamp in the top `over` rows. Unlit,
// the same LEDs as dark glass: the meter paints its lit rows over exactly these.
struct LedColumn {
    int segments = 29, over = 5, midFrom = 20, highFrom = 27;
    Rgba low, mid, high;

    Rgba colour(int k) const { return k >= highFrom ? high : (k >= midFrom ? mid : low); }
    void draw(cairo_t* cr, double x, double y, double w, double h, bool lit) const;
};
// The LED column's options (Meters.cpp) and its unlit glass.
LedColumn ledColumnOptions(Options& o);
extern const Rgba kLedGlass;

// The drawers, one per kind: each reads its options and draws the image.
qb::draw::Image knob(Options& o); // Knobs.cpp
qb::draw::Image faderCap(Options& o); // Faders.cpp
qb::draw::Image faderTrack(Options& o);
qb::draw::Image slider(Options& o);
qb::draw::Image button(Options& o); // Buttons.cpp
qb::draw::Image led(Options& o);
qb::draw::Image stripButton(Options& o);
qb::draw::Image meter(Options& o); // Meters.cpp
qb::draw::Image ledBar(Options& o);
qb::draw::Image panel(Options& o, const std::string& name); // Panels.cpp
qb::draw::Image faceplate(Options& o, const std::string& name);
qb::draw::Image glyphs(Options& o); // FontStrips.cpp
qb::draw::Image asciiFont(Options& o);
qb::draw::Image pixelGlyphStrip(Options& o);
qb::draw::Image frameCode(Options& o); // FrameCodes.cpp
qb::draw::Image consoleBack(Options& o); // Console.cpp
qb::draw::Image listRow(Options& o); // WindowParts.cpp
qb::draw::Image scrollArrow(Options& o);
qb::draw::Image scrollPart(Options& o);
qb::draw::Image titleBand(Options& o);
qb::draw::Image icon(Options& o);
qb::draw::Image perspectiveGrid(Options& o); // GraphArt.cpp
qb::draw::Image textStrip(Options& o);
qb::draw::Image valueTag(Options& o);
qb::draw::Image plate(Options& o, const std::string& name, const EarlierImages& earlier); // Plates.cpp

} // namespace qb::resgen::detail
