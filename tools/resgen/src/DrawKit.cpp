/*
 * Turns colours, option text and paint callbacks into cairo drawing for the image kinds. The path
 * and source helpers change only the context they are given, so a caller sets a path and a source
 * in either order and then fills or strokes. drawStrip owns the image and the context: it calls
 * the drawer once per frame, then finishes the pixels itself. The list readers split text taken
 * from Options and throw Failure on a malformed item, which unwinds through drawStrip without
 * leaking.
 */
#include "DrawKit.h"

#include <algorithm>
#include <memory>

#include "sdk/draw/TextEngine.h"

namespace qb::resgen::detail {

void source(cairo_t* cr, const Rgba& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Limits the radius so opposite corners cannot overlap: a 10 x 4 box asked for radius 5 gets
    // 2. A negative radius becomes 0, which gives square corners.
    r = std::max(0.0, std::min({ r, w / 2, h / 2 }));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so dropping ours here frees it once the
    // source is replaced.
    cairo_pattern_destroy(p);
}

void polar(double cx, double cy, double r, double deg, double& x, double& y)
{
    const double a = deg * M_PI / 180.0;
    x = cx + r * std::sin(a);
    y = cy - r * std::cos(a);
}

void centredText(cairo_t* cr, const std::string& text, const std::string& family, double size, bool bold,
    double cx, double cy, const Rgba& color)
{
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
    // The text engine takes a baseline. With ascent 12 and descent 4 the baseline lies 4 below cy,
    // so the text spans cy - 8 to cy + 8.
    engine.draw(cr, font, text, cx - extent.width / 2, cy + (m.ascent - m.descent) / 2);
}

void faded(cairo_t* cr, double alpha, const std::function<void()>& paint)
{
    // Painting into a group first lets overlapping shapes cover each other at full strength;
    // fading each one singly would let the lower shapes show through.
    cairo_push_group(cr);
    paint();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

qb::draw::Image drawStrip(
    int w, int h, int frames, const std::optional<Rgba>& background, const FrameDrawer& draw)
{
    if (static_cast<int64_t>(w) * h * frames > 64LL * 1024 * 1024)
        throw Failure { "image too large (more than 64 Mpixel)" };
    // Cairo image surfaces cannot be taller than 32767 pixels, so the whole strip is checked and
    // not only one frame.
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
        cairo_save(cr);
        cairo_rectangle(cr, 0, static_cast<double>(k) * h, w, h);
        cairo_clip(cr);
        cairo_translate(cr, 0, static_cast<double>(k) * h);
        if (background && !keyed) {
            source(cr, *background);
            cairo_paint(cr);
        }
        draw({ cr, static_cast<double>(w), static_cast<double>(h), k, frames });
        cairo_restore(cr);
    }
    // The context must be gone and the surface flushed before the loop below touches the pixels
    // directly.
    context.reset();
    image.flush();
    if (keyed) {
        for (int y = 0; y < image.height(); ++y) {
            uint32_t* row = image.row(y);
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t a = row[x] >> 24;
                if (a < 128) {
                    row[x] = 0xFFFF00FFu;
                } else if (a < 255) {
                    const auto un = [&](int shift) {
                        // Cairo stores colours multiplied by alpha. Dividing restores the full
                        // colour, rounded: channel 100 at alpha 200 becomes (25500 + 100) / 200 =
                        // 128.
                        return std::min<uint32_t>(255, (((row[x] >> shift) & 0xFF) * 255 + a / 2) / a);
                    };
                    row[x] = 0xFF000000u | un(16) << 16 | un(8) << 8 | un(0);
                }
            }
        }
    }
    image.markDirty();
    return image;
}

void drawPlate(const Frame& f, const Rgba& plate)
{
    roundedRect(f.cr, 0.5, 0.5, f.w - 1, f.h - 1, std::min(f.w, f.h) * 0.2);
    verticalGradient(f.cr, 0, f.h, plate.scaled(1.4), plate.scaled(0.7));
    cairo_fill_preserve(f.cr);
    source(f.cr, { 0, 0, 0, 0.7 });
    cairo_set_line_width(f.cr, 1);
    cairo_stroke(f.cr);
}

std::vector<std::vector<std::string>> listOption(
    Options& o, const char* key, size_t fields, const char* shape)
{
    std::vector<std::vector<std::string>> items;
    const std::string list = o.text(key, "");
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        std::vector<std::string> parts;
        size_t from = 0;
        // Stops one field short, so the rest of the item goes whole into the last field: with
        // three fields, "5,6,a,b" gives "5", "6" and "a,b".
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
    size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos)
        first = field.size();
    double d = 0;
    const auto r = std::from_chars(field.data() + first, field.data() + field.size(), d);
    // The negated comparison also refuses NaN, which from_chars can parse. Trailing characters,
    // even a blank, fail the end check.
    if (r.ec != std::errc() || r.ptr != field.data() + field.size() || !(std::abs(d) <= 4096))
        throw Failure { std::string(key) + ": not a number: \"" + field + "\"" };
    return d;
}

std::vector<double> numberList(const std::string& text, size_t count, const char* key)
{
    std::vector<double> out;
    // The bound includes the end of the text, so a trailing comma yields one more, empty piece,
    // which fails to parse.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        double v = 0;
        const auto r = std::from_chars(text.data() + start, text.data() + end, v);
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
    // Empty pieces are kept: "a||b" gives three strings and an empty text gives one, so callers
    // get at least one element.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace qb::resgen::detail
