/*
 * Displays a control's value as one frame over a background, with separate frame counts for the
 * active and inactive looks; the meters start disabled.
 */
#include "gui/widgets/OVuMeter.h"

#include "gui/platform/OSaturate.h"

OVuMeter::OVuMeter(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
    setEnabled(false);
}

OAnimVuMeter::OAnimVuMeter(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OVuMeter(editor, rect, tag)
{
}

int32_t OAnimVuMeter::frameOf(float value, int32_t count) const
{
    // Truncates: with 16 frames, 0.5 gives 8 and 0.49 (7.84) gives 7. Saturation keeps NaN and
    // huge values defined.
    return oSaturatingTrunc(static_cast<double>(value * static_cast<float>(count)));
}

void OAnimVuMeter::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawBack(canvas, ticks, r);
    drawFrame(canvas, ticks, r, frameOf(getValue(), frameCount()));
}

void OAnimVuMeter::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
    drawInactiveFrame(canvas, ticks, r, frameOf(getValue(), inactiveFrameCount()));
}
