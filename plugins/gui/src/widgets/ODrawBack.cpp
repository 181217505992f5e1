/*
 * Fills a widget's background with a bitmap, an opaque color or a color with alpha. Setters write
 * the active or the inactive record, and the matching draw method hands that record to paint,
 * which acts on its kind.
 */
#include "gui/widgets/ODrawBack.h"

#include "gui/platform/OCanvas.h"

void ODrawBack::setBitmap(OBitmap* bitmap, const OPoint& offset)
{
    records_.active.kind = OBackDesc::kBitmap;
    records_.active.bitmap = bitmap;
    records_.active.offset = offset;
}

void ODrawBack::setInactiveBitmap(OBitmap* bitmap, const OPoint& offset)
{
    records_.inactive.kind = OBackDesc::kBitmap;
    records_.inactive.bitmap = bitmap;
    records_.inactive.offset = offset;
}

// Only the kind and color change; a bitmap set earlier stays in the record but is no longer drawn.
void ODrawBack::setColor(const OColor& color)
{
    records_.active.kind = OBackDesc::kColor;
    records_.active.color = color;
}

void ODrawBack::setInactiveColor(const OColor& color)
{
    records_.inactive.kind = OBackDesc::kColor;
    records_.inactive.color = color;
}

// alpha has to be 0 to 255, since the cast keeps just the low eight bits.
void ODrawBack::setColorAlpha(const OColor& color, int32_t alpha)
{
    records_.active.kind = OBackDesc::kColorAlpha;
    records_.active.color = color;
    records_.active.alpha = static_cast<uint8_t>(alpha);
}

void ODrawBack::setInactiveColorAlpha(const OColor& color, int32_t alpha)
{
    records_.inactive.kind = OBackDesc::kColorAlpha;
    records_.inactive.color = color;
    records_.inactive.alpha = static_cast<uint8_t>(alpha);
}

void ODrawBack::drawBack(OCanvas& canvas, uint32_t, const ORect& rect)
{
    paint(records_.active, canvas, rect);
}

void ODrawBack::drawInactiveBack(OCanvas& canvas, uint32_t, const ORect& rect)
{
    paint(records_.inactive, canvas, rect);
}

void ODrawBack::paint(const OBackDesc& d, OCanvas& canvas, const ORect& rect)
{
    switch (d.kind) {
    case OBackDesc::kBitmap:
        // With a null bitmap nothing is painted, and there is no fallback to the record's color.
        if (d.bitmap != nullptr)
            canvas.drawBitmap(d.bitmap, rect, d.offset);
        break;
    case OBackDesc::kColor:
        canvas.setColor(d.color, 255);
        canvas.fillRect(rect);
        break;
    case OBackDesc::kColorAlpha:
        canvas.setColor(d.color, d.alpha);
        canvas.fillRect(rect);
        break;
    // A record of another kind leaves the canvas untouched.
    default:
        break;
    }
}
