/*
 * Draws a click button with the stored morph name on top of its bitmap. The name is read from the
 * strip's storage at each draw, so a changed name shows at the next redraw without being passed in
 * here.
 */
#include "chstrip/editor/OHXAQ_PZBXTextButton.h"

#include "chstrip/OChannel_StripStorage.h"
#include "gui/platform/OCanvas.h"

namespace qb::chstrip {

OHXAQ_PZBXTextButton::OHXAQ_PZBXTextButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OBitmapClickButton(editor, rect, tag)
{
}

void OHXAQ_PZBXTextButton::setTextRect(const ORect& rect)
{
    ORect r;
    getRect(r);
    // Stored in the coordinates of the button's parent, using its position at this moment; if the
    // button moves later, the text rect has to be set again.
    textRect_ = rect.moved({ r.left, r.top });
}

void OHXAQ_PZBXTextButton::setStorage(OParameterStorageBase* storage)
{
    // Another storage type gives null, and drawName then leaves the text out.
    storage_ = dynamic_cast<OChannel_StripStorage*>(storage);
}

void OHXAQ_PZBXTextButton::drawName(OCanvas& canvas)
{
    if (storage_ == nullptr)
        return;
    canvas.setFont("Arial", fontSize_, kOFontPlain);
    canvas.setColor(textColor_, 255);
    MorphName name {};
    storage_->readMorphName(name);
    // Ends the text even if the name fills the whole array, before it is measured and drawn.
    name.back() = '\0';
    const int32_t width = canvas.getTextWidth(name.data());
    // A name too wide for the field keeps its start in view.
    canvas.drawText(name.data(), textRect_,
        width < textRect_.width() ? kOAlignCentre | kOAlignMiddle : kOAlignLeft | kOAlignMiddle);
}

void OHXAQ_PZBXTextButton::onDraw(OCanvas& canvas, uint32_t ticks)
{
    OBitmapClickButton::onDraw(canvas, ticks);
    drawName(canvas);
}

void OHXAQ_PZBXTextButton::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    OBitmapClickButton::onDrawInactive(canvas, ticks);
    drawName(canvas);
}

OHXAQ_PZBXTextButton* createPZBXTextButton(OGuiEditor* editor, const ORect& rect, int32_t tag,
    OBitmap* bitmap, const ORect& textRect, int32_t fontSize, const OColor& color,
    OChannel_StripStorage* storage)
{
    // Handed out as a raw pointer; nothing here deletes it.
    auto* button = new OHXAQ_PZBXTextButton(editor, rect, tag);
    button->setMode(OClickButton::kSendAtPress);
    button->setInterval(200);
    button->setBitmap(bitmap, { 0, 0 });
    button->setInactiveBitmap(bitmap, { 0, 0 });
    button->setTextRect(textRect);
    button->setFontSize(fontSize);
    button->setTextColor(color.red, color.green, color.blue);
    button->setStorage(storage);
    return button;
}

} // namespace qb::chstrip
