// Glyph strips: one character per frame from a font or from the built-in dot font, and a
// grid of the printable ASCII characters.

#include "DrawKit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace qb::resgen::detail {

namespace {

// 4 x 7 dot patterns, row by row from the top, '#' lit; in a cell five dots wide the fifth
// column is the space between glyphs. "m" needs all five dots for its three stems (four read
// as "n") and so a cell six dots wide.
const std::map<char, std::array<const char*, 7>>& pixelGlyphs()
{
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

} // namespace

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
    if (chars.empty() || chars.size() > 256)
        throw Failure { "chars must hold 1 to 256 characters" };
    return drawStrip(w, h, static_cast<int>(chars.size()), background, [&](const Frame& f) {
        centredText(f.cr, std::string(1, chars[static_cast<size_t>(f.index)]), font, f.h * 0.8, false,
            f.w / 2, f.h / 2, color);
    });
}

// A 16 x 16 grid of glyph cells: the byte c in column c / 16 and row c % 16; printable ASCII
// only, the other cells empty.
qb::draw::Image asciiFont(Options& o)
{
    const std::pair<int, int> size = o.size();
    const int w = size.first, h = size.second;
    const std::string font = o.text("font", "DejaVu Sans Mono");
    const Rgba color = o.color("color", "#f0f0f0");
    const auto background = o.colorOrNone("background", "none");
    o.finish();
    qb::draw::Image image = drawStrip(w * 16, h * 16, 1, background, [&](const Frame& f) {
        for (int c = 0x20; c < 0x7F; ++c) {
            const double cx = (c / 16) * w + w / 2.0, cy = (c % 16) * h + h / 2.0;
            centredText(f.cr, std::string(1, static_cast<char>(c)), font, h * 0.8, false, cx, cy, color);
        }
    });
    return image;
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
    const int scale = std::max(1, std::min(w / 5, h / 7));
    for (char c : chars) {
        if (!pixelGlyphs().count(c))
            throw Failure { std::string("no dot glyph for \"") + c + "\"" };
        if (std::strlen(pixelGlyphs().at(c)[0]) > 4 && w < 6 * scale)
            throw Failure { std::string("\"") + c + "\" needs a cell six dots wide" };
    }
    return drawStrip(w, h, static_cast<int>(chars.size()), background, [&](const Frame& f) {
        cairo_t* cr = f.cr;
        const auto& rows = pixelGlyphs().at(chars[static_cast<size_t>(f.index)]);
        const int x0 = (w - 5 * scale) / 2, y0 = (h - 7 * scale) / 2;
        for (int pass = glow ? 0 : 1; pass < 2; ++pass) {
            for (int r = 0; r < 7; ++r) {
                const char* row = rows[static_cast<size_t>(r)];
                for (int c = 0; row[c] != 0; ++c) {
                    if (row[c] != '#')
                        continue;
                    if (pass == 0) {
                        // A faint halo one pixel around each dot, as a lit segment spills.
                        cairo_rectangle(cr, x0 + c * scale - 1, y0 + r * scale - 1, scale + 2, scale + 2);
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

} // namespace qb::resgen::detail
