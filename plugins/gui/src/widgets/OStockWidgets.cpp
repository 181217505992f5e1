/*
 * Builds ready-made picture widgets in one call: each function creates the widget, then passes it
 * the bitmap and the remaining settings through its setters. The returned pointer comes from a
 * plain new and no copy of it is kept here, so the caller has to settle who will own the widget.
 */
#include "gui/widgets/OStockWidgets.h"

#include "gui/widgets/HXAQ_AboutPicture.h"
#include "gui/widgets/OPicture.h"

OBitmapPicture* createBitmapPicture(
    OGuiEditor* editor, const ORect& rect, int32_t tag, OBitmap* bitmap, const OPoint& offset)
{
    auto* picture = new OBitmapPicture(editor, rect, tag);
    picture->setBitmap(bitmap, offset);
    return picture;
}

OAnimPicture* createAnimPicture(OGuiEditor* editor, const ORect& rect, int32_t tag, OBitmap* bitmap,
    int32_t frameCount, int32_t frameHeight, const OPoint& offset)
{
    auto* picture = new OAnimPicture(editor, rect, tag);
    picture->setStrip(bitmap, frameCount, frameHeight, offset);
    return picture;
}

HXAQ_AboutPicture* createAboutPicture(OGuiEditor* editor, const ORect& rect, int32_t tag, OBitmap* bitmap,
    const OPoint& offset, const char* line1, const ORect& line1Rect, const char* line2,
    const ORect& line2Rect, int32_t fontSize, const OColor& textColor)
{
    auto* picture = new HXAQ_AboutPicture(editor, rect, tag);
    picture->setBitmap(bitmap, offset);
    picture->setLine1(line1);
    picture->setLine1Rect(line1Rect);
    picture->setLine2(line2);
    picture->setLine2Rect(line2Rect);
    picture->setFontSize(fontSize);
    picture->setTextColor(textColor);
    return picture;
}
