/*
 * Draws pictures that are disabled from construction on: a drawing call paints the background for
 * the active or inactive look, and the animated kind then adds one frame.
 */
#include "gui/widgets/OPicture.h"

OPicture::OPicture(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
    setEnabled(false);
}

OBitmapPicture::OBitmapPicture(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OPicture(editor, rect, tag)
{
}

void OBitmapPicture::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawBack(canvas, ticks, r);
}

void OBitmapPicture::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
}

OAnimPicture::OAnimPicture(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OPicture(editor, rect, tag)
{
}

void OAnimPicture::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawBack(canvas, ticks, r);
    // The frame follows getStepIndex(), so it changes with the control's state; it must come last
    // or the background would cover it.
    drawFrame(canvas, ticks, r, getStepIndex());
}

void OAnimPicture::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
    drawInactiveFrame(canvas, ticks, r, getStepIndex());
}
