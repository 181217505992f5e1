/*
 * Draws text with the canvas's fonts, chosen either by a stock size or by name and size. Each
 * setter fills the active or the inactive record, and the draw methods pass theirs to paint, where
 * the record's kind decides which font call is made.
 */
#include "gui/widgets/ODrawText.h"

#include "gui/platform/OCanvas.h"

namespace {

// Leaves the font name and fontSize untouched; paint does not read them for this kind.
void setStock(OTextDesc& d, const OColor& color, int32_t align, int32_t stockSize, int32_t style)
{
    d.kind = OTextDesc::kStockFont;
    d.color = color;
    d.align = align;
    d.stockSize = stockSize;
    d.style = style;
}

void setNamed(
    OTextDesc& d, const OColor& color, int32_t align, const char* fontName, int32_t size, int32_t style)
{
    d.kind = OTextDesc::kNamedFont;
    d.color = color;
    d.align = align;
    // The name goes into the record's own buffer, which paint later hands to setFont.
    detail::copyText255(d.fontName, fontName);
    d.fontSize = size;
    d.style = style;
}

} // namespace

void ODrawText::setStockText(const OColor& color, int32_t align, int32_t stockSize, int32_t style)
{
    setStock(records_.active, color, align, stockSize, style);
}

void ODrawText::setInactiveStockText(const OColor& color, int32_t align, int32_t stockSize, int32_t style)
{
    setStock(records_.inactive, color, align, stockSize, style);
}

void ODrawText::setNamedText(
    const OColor& color, int32_t align, const char* fontName, int32_t size, int32_t style)
{
    setNamed(records_.active, color, align, fontName, size, style);
}

void ODrawText::setInactiveNamedText(
    const OColor& color, int32_t align, const char* fontName, int32_t size, int32_t style)
{
    setNamed(records_.inactive, color, align, fontName, size, style);
}

void ODrawText::drawText(OCanvas& canvas, uint32_t, const ORect& rect, const char* text)
{
    paint(records_.active, canvas, rect, text);
}

void ODrawText::drawInactiveText(OCanvas& canvas, uint32_t, const ORect& rect, const char* text)
{
    paint(records_.inactive, canvas, rect, text);
}

void ODrawText::paint(const OTextDesc& d, OCanvas& canvas, const ORect& rect, const char* text)
{
    // Checked first, so a null text does not change the canvas color or font either.
    if (text == nullptr)
        return;
    switch (d.kind) {
    case OTextDesc::kStockFont:
        // Color and font are canvas state, so both must be set before drawText. They are not put
        // back here.
        canvas.setColor(d.color, 255);
        canvas.setStockFont(d.stockSize, d.style);
        canvas.drawText(text, rect, d.align);
        break;
    case OTextDesc::kNamedFont:
        canvas.setColor(d.color, 255);
        canvas.setFont(d.fontName.data(), d.fontSize, d.style);
        canvas.drawText(text, rect, d.align);
        break;
    // A record that has not been given a font draws nothing.
    default:
        break;
    }
}
