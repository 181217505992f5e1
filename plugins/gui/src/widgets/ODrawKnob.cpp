/*
 * Draws a knob's bitmap at an offset, using the active or the inactive record that the setters
 * replace as a whole; paint does nothing if no knob was set or its bitmap is null.
 */
#include "gui/widgets/ODrawKnob.h"

#include "gui/platform/OCanvas.h"

void ODrawKnob::setKnob(OBitmap* bitmap, const OPoint& offset)
{
    records_.active = { OKnobDesc::kBitmap, bitmap, offset };
}

void ODrawKnob::setInactiveKnob(OBitmap* bitmap, const OPoint& offset)
{
    records_.inactive = { OKnobDesc::kBitmap, bitmap, offset };
}

void ODrawKnob::drawKnob(OCanvas& canvas, uint32_t, const ORect& rect)
{
    paint(records_.active, canvas, rect);
}

void ODrawKnob::drawInactiveKnob(OCanvas& canvas, uint32_t, const ORect& rect)
{
    paint(records_.inactive, canvas, rect);
}

void ODrawKnob::paint(const OKnobDesc& d, OCanvas& canvas, const ORect& rect)
{
    if (d.kind == OKnobDesc::kBitmap && d.bitmap != nullptr)
        canvas.drawBitmap(d.bitmap, rect, d.offset);
}
