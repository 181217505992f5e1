/*
 * Turns a text of drawing operations into checked records once, then paints them in their written
 * order onto each frame of an image. plate() reads the options, has PlateOps parse the list, and
 * gives drawStrip a callback that lays the ground and calls paint() with the frame's index. The
 * parser fixes where each number, colour and word goes in an Op, and paintOne() reads them back by
 * position without testing sizes, so an operation's entry in the field table, its parsing and its
 * painting must change together. An Op holds pointers to images drawn earlier, which must outlive
 * the PlateOps.
 */
#include "Plates.h"

#include "DrawKit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "sdk/draw/TextEngine.h"

namespace qb::resgen {

namespace {

// Strips spaces but not tabs. The b > a test stops the second loop on a text of nothing but
// spaces, which gives an empty string.
std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return s.substr(a, b - a);
}

// Empty pieces are kept, so n separators give n + 1 pieces and even an empty text gives one. The
// constructor counts on that when it takes f.front().
std::vector<std::string> split(const std::string& s, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        out.push_back(trimmed(s.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

double number(const std::string& field, const std::string& op)
{
    double d = 0;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), d);
    // The whole field must be a number, so "12px" fails. from_chars also reads "inf" and "nan";
    // isfinite refuses them, as a NaN would slip through the comparison with 100000.
    if (field.empty() || r.ec != std::errc() || r.ptr != field.data() + field.size() || !std::isfinite(d)
        || std::abs(d) > 100000)
        throw PlateError { op + ": \"" + field + "\" is not a number" };
    return d;
}

std::vector<double> colour(const std::string& field, const std::string& op)
{
    const auto c = colourFromText(field);
    if (!c)
        throw PlateError { op + ": \"" + field
            + "\" is not a colour (#RRGGBB, #RRGGBBAA, magenta, black, white)" };
    return { (*c)[0], (*c)[1], (*c)[2], (*c)[3] };
}

void source(cairo_t* cr, const std::vector<double>& c, double scale = 1.0, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, std::clamp(c[0] * scale, 0.0, 1.0), std::clamp(c[1] * scale, 0.0, 1.0),
        std::clamp(c[2] * scale, 0.0, 1.0), c[3] * alpha);
}

void gradient(cairo_t* cr, double y0, double y1, const std::vector<double>& top, double topScale,
    const std::vector<double>& bottom, double bottomScale)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, std::clamp(top[0] * topScale, 0.0, 1.0),
        std::clamp(top[1] * topScale, 0.0, 1.0), std::clamp(top[2] * topScale, 0.0, 1.0), top[3]);
    cairo_pattern_add_color_stop_rgba(p, 1, std::clamp(bottom[0] * bottomScale, 0.0, 1.0),
        std::clamp(bottom[1] * bottomScale, 0.0, 1.0), std::clamp(bottom[2] * bottomScale, 0.0, 1.0),
        bottom[3]);
    cairo_set_source(cr, p);
    // The context holds its own reference after cairo_set_source, so dropping this one leaves the
    // pattern in place for the caller's fill.
    cairo_pattern_destroy(p);
}

// Fields after the operation's name: the minimum and maximum count.
struct Shape {
    size_t least;
    size_t most;
};

const std::map<std::string, Shape>& shapes()
{
    // A second count above the first allows optional fields at the end. For text it is large
    // because each comma in the wording splits off another field.
    static const std::map<std::string, Shape> table {
        { "fill", { 5, 5 } },
        { "gradient", { 6, 6 } },
        { "line", { 5, 6 } },
        { "box", { 6, 6 } },
        { "screen", { 4, 5 } },
        { "text", { 6, 1000 } },
        { "dot", { 4, 4 } },
        { "ring", { 4, 5 } },
        { "ticks", { 9, 10 } },
        { "glow", { 6, 6 } },
        { "grey", { 5, 5 } },
        { "image", { 3, 4 } },
        { "crop", { 7, 7 } },
    };
    return table;
}

} // namespace

PlateOps::PlateOps(const std::string& text, const EarlierImages& earlier)
{
    for (const std::string& item : split(text, ';')) {
        // Stray and trailing semicolons are thus allowed. The list is cut at semicolons first, so
        // the wording of a text operation cannot hold one.
        if (item.empty())
            continue;
        std::vector<std::string> f = split(item, ',');
        Op op;
        op.name = f.front();
        f.erase(f.begin());
        const auto shape = shapes().find(op.name);
        if (shape == shapes().end())
            throw PlateError { "unknown operation \"" + op.name + "\"" };
        // With the name erased, f[0] is the first field after it. This check lets the branches
        // below index the required fields directly.
        if (f.size() < shape->second.least || f.size() > shape->second.most)
            throw PlateError { op.name + ": " + std::to_string(shape->second.least)
                + (shape->second.most == shape->second.least ? "" : " or more") + " fields expected" };
        const auto numbers = [&](size_t from, size_t count) {
            for (size_t i = from; i < from + count && i < f.size(); ++i)
                op.numbers.push_back(number(f[i], op.name));
        };
        const auto earlierImage = [&](const std::string& name) {
            op.source = earlier ? earlier(name) : EarlierImage {};
            // A frame height of zero or less is refused as well, because paintOne divides by it.
            if (op.source.image == nullptr || op.source.image->isNull() || op.source.frameHeight <= 0)
                throw PlateError { op.name + ": no image \"" + name + "\" drawn before" };
        };
        if (op.name == "fill" || op.name == "grey") {
            numbers(0, 4);
            if (op.name == "fill")
                op.color = colour(f[4], op.name);
            else
                numbers(4, 1);
        } else if (op.name == "gradient") {
            numbers(0, 4);
            op.color = colour(f[4], op.name);
            op.color2 = colour(f[5], op.name);
        } else if (op.name == "line") {
            numbers(0, 4);
            op.color = colour(f[4], op.name);
            // The default width is stored like a given one, so paintOne finds n[4] either way.
            // Ring and ticks do the same with their last number.
            op.numbers.push_back(f.size() > 5 ? number(f[5], op.name) : 1.0);
        } else if (op.name == "box") {
            numbers(0, 4);
            op.word = f[4];
            if (op.word != "raised" && op.word != "sunk" && op.word != "groove")
                throw PlateError { "box: style must be raised, sunk or groove" };
            op.color = colour(f[5], op.name);
        } else if (op.name == "screen") {
            numbers(0, 4);
            op.color = colour(f.size() > 4 ? f[4] : "#0a0d10", op.name);
        } else if (op.name == "text") {
            numbers(0, 3);
            op.word = f[3];
            // "c" is centred and "cb" centred bold. The empty test must come first, as word[0] is
            // read next and again when painting.
            if (op.word.empty() || std::string("lcr").find(op.word[0]) == std::string::npos
                || (op.word.size() > 1 && op.word.substr(1) != "b"))
                throw PlateError { "text: alignment must be l, c or r, optionally followed by b (bold)" };
            op.color = colour(f[4], op.name);
            // Puts back the commas that split took out. Spaces beside them are already trimmed, so
            // "A , B" becomes "A,B".
            for (size_t i = 5; i < f.size(); ++i)
                op.text += (i > 5 ? "," : "") + f[i];
        } else if (op.name == "dot") {
            numbers(0, 3);
            op.color = colour(f[3], op.name);
        } else if (op.name == "ring") {
            numbers(0, 3);
            op.color = colour(f[3], op.name);
            op.numbers.push_back(f.size() > 4 ? number(f[4], op.name) : 1.0);
        } else if (op.name == "ticks") {
            numbers(0, 7);
            op.color = colour(f[7], op.name);
            op.numbers.push_back(f.size() > 8 ? number(f[8], op.name) : 1.0);
        } else if (op.name == "glow") {
            numbers(0, 5);
            op.color = colour(f[5], op.name);
        } else if (op.name == "image") {
            earlierImage(f[0]);
            numbers(1, 2);
            if (f.size() > 3)
                op.sourceFrame = f[3] == "all" ? -2 : int(number(f[3], op.name));
        } else if (op.name == "crop") {
            earlierImage(f[0]);
            numbers(1, 6);
        }
        ops_.push_back(std::move(op));
    }
}

void PlateOps::paint(cairo_t* cr, int frame) const
{
    for (const Op& op : ops_) {
        // Save and restore keep one operation's clip, operator, cap and line width from reaching
        // the next. They stand here so that the early returns in paintOne cannot skip the restore.
        cairo_save(cr);
        paintOne(cr, op, frame);
        cairo_restore(cr);
    }
}

void PlateOps::paintOne(cairo_t* cr, const Op& op, int frame) const
{
    const std::vector<double>& n = op.numbers;
    cairo_set_line_width(cr, 1);
    if (op.name == "fill") {
        cairo_rectangle(cr, n[0], n[1], n[2], n[3]);
        source(cr, op.color);
        cairo_fill(cr);
    } else if (op.name == "gradient") {
        cairo_rectangle(cr, n[0], n[1], n[2], n[3]);
        gradient(cr, n[1], n[1] + n[3], op.color, 1, op.color2, 1);
        cairo_fill(cr);
    } else if (op.name == "line") {
        cairo_set_line_width(cr, n[4]);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        // Odd widths sit on pixel centres.
        const double o = std::fmod(n[4], 2.0) == 1.0 ? 0.5 : 0.0;
        // At width 1 a line from 10 to 20 runs from 10.5 to 20.5, and the square caps add half a
        // unit at each end, so pixels 10 to 20 are covered, both ends included.
        cairo_move_to(cr, n[0] + o, n[1] + o);
        cairo_line_to(cr, n[2] + o, n[3] + o);
        source(cr, op.color);
        cairo_stroke(cr);
    } else if (op.name == "box") {
        const double x = n[0], y = n[1], w = n[2], h = n[3];
        if (op.word == "groove") {
            // An engraved outline: a dark cut with a light edge below and right of it.
            roundedRectPath(cr, x + 1.5, y + 1.5, w - 2, h - 2, 3);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
            cairo_stroke(cr);
            // Drawn second so that the dark cut wins where the outlines cross. Both are 2 smaller
            // than the box, so with the light one shifted by 1 the pair just fills w by h.
            roundedRectPath(cr, x + 0.5, y + 0.5, w - 2, h - 2, 3);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_stroke(cr);
            return;
        }
        const bool raised = op.word == "raised";
        if (raised) {
            roundedRectPath(cr, x + 1, y + 2, w, h, 4);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_fill(cr);
        }
        roundedRectPath(cr, x, y, w, h, 4);
        // A raised face gets darker downwards, from 1.18 to 0.86 of the colour; a sunk one gets
        // lighter, from 0.8 to 1.
        gradient(cr, y, y + h, op.color, raised ? 1.18 : 0.8, op.color, raised ? 0.86 : 1.0);
        cairo_fill(cr);
        // Light from above: a bright upper edge on a raised panel, a dark one in a sunk well.
        roundedRectPath(cr, x + 0.5, y + 0.5, w - 1, h - 1, 4);
        cairo_set_source_rgba(cr, 0, 0, 0, raised ? 0.6 : 0.25);
        cairo_stroke(cr);
        // The edge lines stop 4 short of the sides, which is the corner radius, and lie on the row
        // just inside the outline.
        cairo_move_to(cr, x + 4, y + 1.5);
        cairo_line_to(cr, x + w - 4, y + 1.5);
        cairo_set_source_rgba(cr, raised ? 1 : 0, raised ? 1 : 0, raised ? 1 : 0, raised ? 0.22 : 0.5);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 4, y + h - 1.5);
        cairo_line_to(cr, x + w - 4, y + h - 1.5);
        cairo_set_source_rgba(cr, raised ? 0 : 1, raised ? 0 : 1, raised ? 0 : 1, raised ? 0.35 : 0.1);
        cairo_stroke(cr);
    } else if (op.name == "screen") {
        const double x = n[0], y = n[1], w = n[2], h = n[3];
        // Bezel: dark above, light below, as a window set into the panel.
        roundedRectPath(cr, x - 1, y - 1, w + 2, h + 2, 2.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
        cairo_fill(cr);
        // One unit shorter than the light shape before it, so the light one stays uncovered along
        // the bottom row.
        roundedRectPath(cr, x - 1, y - 1, w + 2, h + 1, 2.5);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
        cairo_fill(cr);
        roundedRectPath(cr, x, y, w, h, 1.5);
        gradient(cr, y, y + h, op.color, 0.8, op.color, 1.25);
        cairo_fill(cr);
        // The glass: a faint sheen over the upper half.
        cairo_rectangle(cr, x + 1, y + 1, w - 2, std::max(1.0, h / 2 - 1));
        cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
        cairo_fill(cr);
    } else if (op.name == "text") {
        if (op.text.empty())
            return;
        qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
        qb::draw::FontSpec font;
        font.family = "Liberation Sans";
        font.sizePx = static_cast<float>(n[2]);
        font.bold = op.word.size() > 1;
        const double width = engine.measure(font, op.text).width;
        // Half of ascent less descent leads from n[1] down to the baseline: for 20, ascent 12 and
        // descent 3 it is 20 + 4.5 - 0.5 = 24. Rounding puts the baseline on a whole row.
        const qb::draw::FontMetrics m = engine.metrics(font);
        double x = n[0];
        if (op.word[0] == 'c')
            x -= width / 2;
        else if (op.word[0] == 'r')
            x -= width;
        // y is the middle of the capitals.
        const double baseline = std::round(n[1] + (m.ascent - m.descent) / 2 - 0.5);
        source(cr, op.color);
        engine.draw(cr, font, op.text, x, baseline);
    } else if (op.name == "dot") {
        cairo_arc(cr, n[0], n[1], n[2], 0, 2 * M_PI);
        source(cr, op.color);
        cairo_fill(cr);
    } else if (op.name == "ring") {
        cairo_set_line_width(cr, n[3]);
        cairo_arc(cr, n[0], n[1], n[2], 0, 2 * M_PI);
        source(cr, op.color);
        cairo_stroke(cr);
    } else if (op.name == "ticks") {
        // Radial marks from start to end degrees (0 up, clockwise).
        const int count = std::max(1, static_cast<int>(n[6]));
        cairo_set_line_width(cr, n[7]);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int t = 0; t < count; ++t) {
            // Five marks from -120 to 120 stand 60 degrees apart. A single mark takes the start,
            // which avoids a division by zero.
            const double deg = count > 1 ? n[4] + t * (n[5] - n[4]) / (count - 1) : n[4];
            const double a = deg * M_PI / 180.0;
            // y grows downwards, so the cosine is subtracted and 0 degrees points up. Each move_to
            // starts a separate piece of one path, and the single stroke after the loop keeps a
            // translucent colour from building up where marks overlap.
            cairo_move_to(cr, n[0] + n[2] * std::sin(a), n[1] - n[2] * std::cos(a));
            cairo_line_to(cr, n[0] + n[3] * std::sin(a), n[1] - n[3] * std::cos(a));
        }
        source(cr, op.color);
        cairo_stroke(cr);
    } else if (op.name == "glow") {
        // A lit outline: wide faint strokes under a thin bright one.
        const double x = n[0], y = n[1], w = n[2], h = n[3], r = n[4];
        // Widest first, so the thin line at the colour's own alpha ends on top. A stroke clears
        // the path, so it is built again for each width.
        for (const auto& [width, alpha] : { std::pair { 7.0, 0.10 }, std::pair { 4.0, 0.2 },
                 std::pair { 2.0, 0.45 }, std::pair { 1.0, 1.0 } }) {
            cairo_set_line_width(cr, width);
            roundedRectPath(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
            source(cr, op.color, 1.0, alpha);
            cairo_stroke(cr);
        }
    } else if (op.name == "grey") {
        // Colour drained, then darkened: a section switched off.
        cairo_rectangle(cr, n[0], n[1], n[2], n[3]);
        cairo_clip(cr);
        // This operator takes saturation from the source, hue and luminosity from what is already
        // drawn. A grey source has no saturation, so colour goes and brightness stays.
        cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        cairo_set_source_rgba(cr, 0, 0, 0, std::clamp(n[4], 0.0, 1.0));
        cairo_paint(cr);
    } else if (op.name == "image") {
        const qb::draw::Image& img = *op.source.image;
        img.flush();
        const int fh = op.source.frameHeight;
        if (op.sourceFrame == -2) {
            cairo_set_source_surface(cr, img.surface(), n[0], n[1]);
            cairo_paint(cr);
            return;
        }
        const int frames = std::max(1, img.height() / fh);
        // The operation's own frame wins over the one being painted. The clamp repeats the last
        // frame of a short strip: with 5 frames on a plate of 8, frames 4 to 7 show k = 4.
        const int k = std::clamp(op.sourceFrame >= 0 ? op.sourceFrame : frame, 0, frames - 1);
        cairo_rectangle(cr, n[0], n[1], img.width(), fh);
        cairo_clip(cr);
        // Shifts the strip up to its frame k: with frames 64 high, y = 10 and k = 2 the surface
        // starts at -118, so its row 128 lands on 10. The clip hides the neighbouring frames.
        cairo_set_source_surface(cr, img.surface(), n[0], n[1] - static_cast<double>(k) * fh);
        cairo_paint(cr);
    } else if (op.name == "crop") {
        const qb::draw::Image& img = *op.source.image;
        img.flush();
        cairo_rectangle(cr, n[0], n[1], n[4], n[5]);
        cairo_clip(cr);
        // With x = 5 and a source column of 30 the surface starts at -25, so column 30 lands on 5.
        // Source rows count from the top of the whole strip, whichever frame is painted.
        cairo_set_source_surface(cr, img.surface(), n[0] - n[2], n[1] - n[3]);
        cairo_paint(cr);
    }
}

} // namespace qb::resgen

namespace qb::resgen::detail {

// An image drawn from drawing operations (Plates.h), optionally on a flat or brushed ground;
// with several frames, image operations take the matching frame of their strip.
qb::draw::Image plate(Options& o, const std::string& name, const EarlierImages& earlier)
{
    const auto [w, h] = o.size();
    const int frames = o.integer("frames", 1, 1, 4096);
    const auto ground = o.colorOrNone("color", "none");
    const std::string finish = o.text("finish", "flat");
    const std::string opsText = o.text("ops", "");
    o.finish();
    if (finish != "flat" && finish != "brushed")
        throw Failure { "finish must be flat or brushed" };
    // The optional lets the list be built inside the try block yet live on for the drawing, as
    // PlateOps has no default constructor.
    std::optional<PlateOps> ops;
    try {
        ops.emplace(opsText, earlier);
    } catch (const PlateError& e) {
        throw Failure { e.why };
    }
    uint32_t seed0 = 2166136261u;
    for (char c : name)
        seed0 = (seed0 ^ static_cast<uint8_t>(c)) * 16777619u;
    return drawStrip(w, h, frames, std::nullopt, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        if (ground) {
            verticalGradient(cr, 0, f.h, ground->scaled(1.12), ground->scaled(0.82));
            cairo_paint(cr);
            if (finish == "brushed") {
                // Each frame starts from a copy of the same seed, so the brushing does not move
                // from one frame to the next.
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

} // namespace qb::resgen::detail
