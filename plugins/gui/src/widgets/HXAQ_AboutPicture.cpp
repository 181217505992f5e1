/*
 * Draws a bitmap picture with up to two lines of text on top; the text rects given to the setters
 * are stored already shifted by the picture's position.
 */
#include "gui/widgets/HXAQ_AboutPicture.h"

#include "gui/platform/OCanvas.h"

HXAQ_AboutPicture::HXAQ_AboutPicture(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OBitmapPicture(editor, rect, tag)
    , line1Rect_(rect)
{
}

void HXAQ_AboutPicture::onDraw(OCanvas& canvas, uint32_t ticks)
{
    OBitmapPicture::onDraw(canvas, ticks);
    // The first line decides for both: while it is empty, the second is not drawn either.
    if (line1_[0] == '\0')
        return;
    canvas.setFont("Arial", fontSize_, kOFontPlain);
    canvas.setColor(textColor_, 255);
    canvas.drawText(line1_.data(), line1Rect_, kOAlignLeft | kOAlignMiddle);
    canvas.drawText(line2_.data(), line2Rect_, kOAlignLeft | kOAlignMiddle);
}

void HXAQ_AboutPicture::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    onDraw(canvas, ticks);
}

void HXAQ_AboutPicture::setLine1(const char* text)
{
    detail::copyText255(line1_, text);
}

void HXAQ_AboutPicture::setLine1Rect(const ORect& rect)
{
    line1Rect_ = moved(rect);
}

void HXAQ_AboutPicture::setLine2(const char* text)
{
    detail::copyText255(line2_, text);
}

void HXAQ_AboutPicture::setLine2Rect(const ORect& rect)
{
    line2Rect_ = moved(rect);
}

// Uses the position at the time of the call, so place the picture before setting the text rects.
ORect HXAQ_AboutPicture::moved(const ORect& rect) const
{
    OPoint p;
    getPosition(p);
    return rect.moved(p);
}
