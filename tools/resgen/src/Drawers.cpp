#include "Drawers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawKit.h"

namespace qb::resgen {

std::optional<std::array<double, 4>> colourFromText(const std::string& text)
{
    try {
        const detail::Rgba c = detail::Options::parseColor(text, "colour");
        return std::array<double, 4> { c.r, c.g, c.b, c.a };
    } catch (const detail::Failure&) {
        return std::nullopt;
    }
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    detail::roundedRect(cr, x, y, w, h, r);
}

int frameHeightOf(const ManifestEntry& entry, const qb::draw::Image& image)
{
    const auto size = entry.options.find("size");
    if (size != entry.options.end()) {
        const size_t x = size->second.find('x');
        const int h = x == std::string::npos ? 0 : std::atoi(size->second.c_str() + x + 1);
        if (h > 0 && image.height() % h == 0)
            return h;
    }
    return image.height();
}

namespace {

std::optional<qb::draw::Image> drawOne(
    const ManifestEntry& entry, const EarlierImages& earlier, std::string& error)
{
    detail::Options o(entry);
    try {
        o.text("type", "PNG");
        // Read by the generator: an image that only other images are made of.
        o.text("internal", "no");
        if (entry.kind == "plate")
            return detail::plate(o, entry.name, earlier);
        if (entry.kind == "pixel-glyphs")
            return detail::pixelGlyphStrip(o);
        if (entry.kind == "knob")
            return detail::knob(o);
        if (entry.kind == "fader-cap")
            return detail::faderCap(o);
        if (entry.kind == "fader-track")
            return detail::faderTrack(o);
        if (entry.kind == "slider")
            return detail::slider(o);
        if (entry.kind == "button")
            return detail::button(o);
        if (entry.kind == "led")
            return detail::led(o);
        if (entry.kind == "meter")
            return detail::meter(o);
        if (entry.kind == "panel")
            return detail::panel(o, entry.name);
        if (entry.kind == "faceplate")
            return detail::faceplate(o, entry.name);
        if (entry.kind == "glyphs")
            return detail::glyphs(o);
        if (entry.kind == "asciifont")
            return detail::asciiFont(o);
        if (entry.kind == "framecode")
            return detail::frameCode(o);
        if (entry.kind == "strip-button")
            return detail::stripButton(o);
        if (entry.kind == "led-bar")
            return detail::ledBar(o);
        if (entry.kind == "console")
            return detail::consoleBack(o);
        if (entry.kind == "list-row")
            return detail::listRow(o);
        if (entry.kind == "scroll-arrow")
            return detail::scrollArrow(o);
        if (entry.kind == "scroll-part")
            return detail::scrollPart(o);
        if (entry.kind == "title-band")
            return detail::titleBand(o);
        if (entry.kind == "icon")
            return detail::icon(o);
        if (entry.kind == "perspective-grid")
            return detail::perspectiveGrid(o);
        if (entry.kind == "text-strip")
            return detail::textStrip(o);
        if (entry.kind == "value-tag")
            return detail::valueTag(o);
        throw detail::Failure { "unknown kind \"" + entry.kind + "\"" };
    } catch (const detail::Failure& f) {
        error = "line " + std::to_string(entry.line) + " (" + entry.name + "): " + f.why;
        return std::nullopt;
    }
}

} // namespace

std::optional<qb::draw::Image> drawEntry(const ManifestEntry& entry, std::string& error)
{
    return drawEntry(entry, EarlierImages {}, error);
}

std::optional<qb::draw::Image> drawEntry(
    const ManifestEntry& entry, const EarlierImages& earlier, std::string& error)
{
    const auto key = entry.options.find("variant-key");
    const auto values = entry.options.find("variant-values");
    if (key == entry.options.end() && values == entry.options.end())
        return drawOne(entry, earlier, error);
    if (key == entry.options.end() || values == entry.options.end() || key->second.empty()) {
        error = "line " + std::to_string(entry.line) + " (" + entry.name
            + "): variant-key and variant-values go together";
        return std::nullopt;
    }
    // One picture per value with that option set, stacked in order (a control picks its
    // variant by moving down whole pictures).
    std::vector<qb::draw::Image> pictures;
    for (const std::string& value : detail::splitList(values->second, '|')) {
        ManifestEntry one = entry;
        one.options.erase("variant-key");
        one.options.erase("variant-values");
        one.options[key->second] = value;
        std::optional<qb::draw::Image> picture = drawOne(one, earlier, error);
        if (!picture)
            return std::nullopt;
        if (!pictures.empty()
            && (picture->width() != pictures[0].width() || picture->height() != pictures[0].height())) {
            error = "line " + std::to_string(entry.line) + " (" + entry.name + "): variants differ in size";
            return std::nullopt;
        }
        pictures.push_back(std::move(*picture));
    }
    const int w = pictures[0].width();
    const int h = pictures[0].height();
    if (static_cast<int64_t>(h) * static_cast<int64_t>(pictures.size()) > 32767) {
        error = "line " + std::to_string(entry.line) + " (" + entry.name + "): variants too tall";
        return std::nullopt;
    }
    qb::draw::Image stacked(w, h * static_cast<int>(pictures.size()));
    for (size_t k = 0; k < pictures.size(); ++k) {
        pictures[k].flush();
        for (int y = 0; y < h; ++y)
            std::memcpy(stacked.row(static_cast<int>(k) * h + y), pictures[k].row(y), size_t(w) * 4);
    }
    stacked.markDirty();
    return stacked;
}

} // namespace qb::resgen
