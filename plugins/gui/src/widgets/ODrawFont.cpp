/*
 * Draws text from bitmaps that hold one picture per character, all of the same size. Both classes
 * keep an active and an inactive record and share drawGlyphs, which places the text by its
 * alignment and steps one glyph width per character. They differ in how a character finds its
 * picture: ODrawFont looks it up in a list of characters stacked in one column, ODrawAsciiFont
 * computes it from the character code in a grid.
 */
#include "gui/widgets/ODrawFont.h"

#include <cstring>

#include "gui/platform/OCanvas.h"
#include "gui/platform/OSaturate.h"

namespace {

// Top-left of the first glyph of a text of n glyphs in rect. Divisions truncate toward zero,
// so a text wider than the rectangle starts half its excess outside.
OPoint textOrigin(const ORect& rect, int64_t n, int32_t w, int32_t h, int32_t align)
{
    // Computed in 64 bits, so a long text cannot overflow before the result is saturated to 32
    // bits.
    const int64_t textWidth = n * w;
    int64_t x;
    // Bit 1 means left and bit 2 centered, with left winning if both are set and right used if
    // neither is. Three glyphs of width 10 centered between 0 and 100 start at (100 - 30) / 2 =
    // 35.
    if ((align & 1) != 0)
        x = rect.left;
    else if ((align & 2) != 0)
        x = (rect.right + static_cast<int64_t>(rect.left) - textWidth) / 2;
    else
        x = rect.right - textWidth;
    int64_t y;
    // The same scheme vertically: bit 8 is top, bit 16 is middle, and neither means bottom.
    if ((align & 8) != 0)
        y = rect.top;
    else if ((align & 16) != 0)
        y = (rect.bottom + static_cast<int64_t>(rect.top) - h) / 2;
    else
        y = static_cast<int64_t>(rect.bottom) - h;
    return { oSaturatingTrunc(static_cast<double>(x)), oSaturatingTrunc(static_cast<double>(y)) };
}

// Draws the glyphs of text left to right; sourceOf gives each character's glyph position.
template <class SourceOf>
void drawGlyphs(OCanvas& canvas, OBitmap* bitmap, const ORect& rect, const char* text, int32_t w, int32_t h,
    int32_t align, SourceOf sourceOf)
{
    const size_t n = std::strlen(text);
    OPoint at = textOrigin(rect, static_cast<int64_t>(n), w, h, align);
    for (size_t i = 0; i < n; ++i) {
        // Going through unsigned char keeps codes above 127 from turning negative, which would
        // break the grid arithmetic in ODrawAsciiFont.
        canvas.drawBitmap(
            bitmap, { at.x, at.y, at.x + w, at.y + h }, sourceOf(static_cast<unsigned char>(text[i])));
        at.x += w;
    }
}

void fillFontDesc(OBitmapFontDesc& d, OBitmap* bitmap, const char* characters, int32_t w, int32_t h,
    int32_t align, const OPoint& offset)
{
    d.kind = OBitmapFontDesc::kFont;
    d.bitmap = bitmap;
    detail::copyText255(d.characters, characters);
    d.glyphWidth = w;
    d.glyphHeight = h;
    d.align = align;
    d.offset = offset;
}

} // namespace

void ODrawFont::setFont(
    OBitmap* bitmap, const char* characters, int32_t w, int32_t h, int32_t align, const OPoint& offset)
{
    fillFontDesc(records_.active, bitmap, characters, w, h, align, offset);
}

void ODrawFont::setInactiveFont(
    OBitmap* bitmap, const char* characters, int32_t w, int32_t h, int32_t align, const OPoint& offset)
{
    fillFontDesc(records_.inactive, bitmap, characters, w, h, align, offset);
}

void ODrawFont::drawText(OCanvas& canvas, uint32_t, const ORect& rect, const char* text)
{
    paint(records_.active, canvas, rect, text);
}

void ODrawFont::drawInactiveText(OCanvas& canvas, uint32_t, const ORect& rect, const char* text)
{
    paint(records_.inactive, canvas, rect, text);
}

void ODrawFont::paint(const OBitmapFontDesc& d, OCanvas& canvas, const ORect& rect, const char* text)
{
    if (d.kind != OBitmapFontDesc::kFont || d.bitmap == nullptr || text == nullptr)
        return;
    // The position in the character list is the row in the bitmap: with the list "0123456789" and
    // a glyph height of 12, '7' starts at 84 plus the offset. A character not in the list gets the
    // first glyph, so it still takes up its place.
    drawGlyphs(canvas, d.bitmap, rect, text, d.glyphWidth, d.glyphHeight, d.align, [&d](unsigned char c) {
        const char* found = std::strchr(d.characters.data(), c);
        const int32_t index = found != nullptr ? static_cast<int32_t>(found - d.characters.data()) : 0;
        return OPoint { d.offset.x, index * d.glyphHeight + d.offset.y };
    });
}

void ODrawAsciiFont::setFont(OBitmap* bitmap, int32_t w, int32_t h, int32_t align, const OPoint& offset)
{
    records_.active = { OAsciiFontDesc::kFont, bitmap, w, h, align, offset };
}

void ODrawAsciiFont::setInactiveFont(
    OBitmap* bitmap, int32_t w, int32_t h, int32_t align, const OPoint& offset)
{
    records_.inactive = { OAsciiFontDesc::kFont, bitmap, w, h, align, offset };
}

void ODrawAsciiFont::drawText(OCanvas& canvas, uint32_t, const ORect& rect, const char* text)
{
    paint(records_.active, canvas, rect, text);
}

void ODrawAsciiFont::drawInactiveText(OCanvas& canvas, uint32_t, const ORect& rect, const char* text)
{
    paint(records_.inactive, canvas, rect, text);
}

void ODrawAsciiFont::paint(const OAsciiFontDesc& d, OCanvas& canvas, const ORect& rect, const char* text)
{
    if (d.kind != OAsciiFontDesc::kFont || d.bitmap == nullptr || text == nullptr)
        return;
    drawGlyphs(canvas, d.bitmap, rect, text, d.glyphWidth, d.glyphHeight, d.align, [&d](unsigned char c) {
        // The grid has 16 columns of 16 glyphs, with codes running down each column. 'A' is 65, so
        // it sits in column 4, row 1.
        return OPoint { (c / 16) * d.glyphWidth + d.offset.x, (c % 16) * d.glyphHeight + d.offset.y };
    });
}
