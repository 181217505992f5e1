// The mixer console's background, with the scale figures of its dot font.

#include "DrawKit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sdk/draw/TextEngine.h"

namespace qb::resgen::detail {

namespace {

// Scale figures of a console: 5 pixels high, 3 wide (the infinity sign, written ~, 5), one apart,
// so that "40" fits between a button and a fader slot. Bits of each row from the left.
struct PixelGlyph {
    char c;
    int width;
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
    for (const PixelGlyph& g : kPixelGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

int pixelTextWidth(const std::string& text)
{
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
    int px = static_cast<int>(std::lround(align > 0 ? x - w : (align == 0 ? x - w / 2.0 : x)));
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
    cairo_fill(cr);
}

} // namespace

// The mixer console's background: the strips' plates, the fader slots with their scale, the
// meters' unlit LEDs with their scale, and the labels of knobs and buttons, each where the
// console places its control. Fader marks sit where the cap's middle stands at that value:
// the cap's top travels from the value `range` max (top) to min (bottom) over the fader's
// height less the cap's, and every mark lands on the pixel row nearest that line.
qb::draw::Image consoleBack(Options& o)
{
    const auto [w, h] = o.size();
    const Rgba color = o.color("color", "#2a2d32");
    const Rgba plate = o.color("plate", "#34383e");
    const Rgba ink = o.color("ink", "#b8bcc3");
    const Rgba scaleInk = o.color("scale", "#8e949c");
    const auto plates = listOption(o, "plates", 4, "x,y,w,h");
    const auto faders = listOption(o, "faders", 3, "x,y,side"); // side l: figures on the left, -: none
    const std::pair<int, int> faderSize = o.size("fader-size", "16x163");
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
    if (rangeMax <= rangeMin)
        throw Failure { "range-max must be above range-min" };
    if (cap >= faderH)
        throw Failure { "the cap must be shorter than the fader" };
    for (const auto& list : { marks, meterMarks, tags })
        for (const auto& item : list)
            for (char c : item.back())
                if (!pixelGlyph(c))
                    throw Failure { std::string("no scale figure for '") + c + "' in " + item.back() };
    for (const auto& m : meterMarks) {
        const double k = numberField(m[0], "meter-marks");
        if (k < 1 || k > leds.segments)
            throw Failure { "meter-marks: segment " + m[0] + " is not on the meter" };
    }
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
            cairo_rectangle(cr, x + 0.5, y + 0.5, pw - 1, ph - 1);
            verticalGradient(cr, y, y + ph, plate.scaled(1.12), plate.scaled(0.92));
            cairo_fill_preserve(cr);
            source(cr, { 0, 0, 0, 0.55 });
            cairo_stroke(cr);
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
            const double top = y + cap / 2.0, bottom = y + faderH - cap / 2.0;
            for (const auto& m : marks) {
                const double v = numberField(m[0], "marks");
                const double row = std::floor(top + travel * (rangeMax - v) / (rangeMax - rangeMin));
                const bool major = m[1] == "0";
                source(cr, major ? ink : scaleInk);
                const double tick = std::floor(faderW / 2.0) - 4;
                cairo_rectangle(cr, x + 1, row, tick, 1);
                cairo_rectangle(cr, x + faderW - 1 - tick, row, tick, 1);
                cairo_fill(cr);
                if (fd[2] == "l")
                    pixelText(cr, m[1], x - 1, row, 1, major ? ink : scaleInk);
            }
            // The slot: a dark groove the cap runs in.
            const double slotX = std::floor(cx) - 2;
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
            cairo_rectangle(cr, x - 1, y - 1, meterW + 2, meterH + 2);
            source(cr, { 0, 0, 0, 1 });
            cairo_fill(cr);
            cairo_rectangle(cr, x, y, meterW, meterH);
            source(cr, kLedGlass);
            cairo_fill(cr);
            leds.draw(cr, x, y, meterW, meterH, false);
            if (mt[2] != "l")
                continue;
            for (const auto& m : meterMarks) {
                const double row = y + meterH - 2 * numberField(m[0], "meter-marks") + 1;
                pixelText(cr, m[1], x - 2, row, 1, scaleInk);
            }
        }
        for (const auto& l : lamps) {
            const double d = numberField(l[2], "leds");
            const double x = numberField(l[0], "leds") + d / 2, y = numberField(l[1], "leds") + d / 2;
            cairo_arc(cr, x, y, d / 2 - 0.5, 0, 2 * M_PI);
            source(cr, { 0.08, 0.08, 0.09, 1 });
            cairo_fill(cr);
            cairo_arc(cr, x, y, (d / 2 - 0.5) * 0.8, 0, 2 * M_PI);
            source(cr, lampColor.scaled(0.25));
            cairo_fill(cr);
        }
        qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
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
        centred(titles, "titles", titleSize, titleInk);
        centred(labels, "labels", labelSize, ink);
        const qb::draw::FontSpec captionFace { font, 11.0f, false, false, false };
        source(cr, ink);
        for (const auto& c : captions)
            engine.draw(cr, captionFace, c[2], numberField(c[0], "captions"),
                numberField(c[1], "captions") + engine.metrics(captionFace).ascent);
        for (const auto& t : tags)
            pixelText(cr, t[2], numberField(t[0], "tags"), numberField(t[1], "tags"), 0, ink);
    });
}

} // namespace qb::resgen::detail
