/*
 * Draws a text panel through an offscreen picture that is composed when needed and copied to the
 * canvas on every draw. The setters store their values and mark the content dirty, and the next
 * onDraw runs compose before copying. OAmpSimAboutDisp brings its own compose, which puts two
 * prepared lines over the bitmap instead of one version line.
 */
#include "ampsim/OAboutDisp.h"

#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"

namespace qb::ampsim {

namespace {

constexpr int32_t kLineHeight = 20;
constexpr const char* kProductLine = "Torvik Heritage Ver ";

} // namespace

OAboutDisp::OAboutDisp(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

OAboutDisp::~OAboutDisp() = default;

void OAboutDisp::setRect(const ORect& rect)
{
    ORect old;
    getRect(old);
    // Only a new size drops the picture, whose dimensions are fixed at creation. A plain move
    // keeps it, because compose paints from 0, 0 and onDraw places the result.
    if (!(old.width() == rect.width() && old.height() == rect.height())) {
        picture_.reset();
        contentDirty_ = true;
    }
    OControl::setRect(rect);
}

void OAboutDisp::onDraw(OCanvas& canvas, uint32_t)
{
    ORect r;
    getRect(r);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (!picture_) {
        picture_ = std::make_unique<OOffscreenCanvas>(&canvas, ORect { 0, 0, r.width(), r.height() });
        contentDirty_ = true;
    }
    if (contentDirty_) {
        compose(*picture_);
        contentDirty_ = false;
    }
    canvas.drawCanvas(picture_.get(), r, { 0, 0 });
}

void OAboutDisp::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    onDraw(canvas, ticks);
}

bool OAboutDisp::onMouseDown(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    // A press with any button reports 1.0 under the control's own tag; the editor answers
    // kAboutTag by hiding the display.
    clicked_ = true;
    broadcastValue(getTag(), 1.0f);
    return false;
}

void OAboutDisp::setBitmap(OBitmap* bitmap)
{
    bitmap_ = bitmap;
    contentDirty_ = true;
    setDirty(true);
}

void OAboutDisp::setTextPositions(const OPoint& first, const OPoint& second)
{
    first_ = first;
    second_ = second;
    contentDirty_ = true;
    setDirty(true);
}

void OAboutDisp::getTextPositions(OPoint& first, OPoint& second) const
{
    first = first_;
    second = second_;
}

void OAboutDisp::setCentred(bool centred)
{
    centred_ = centred;
    contentDirty_ = true;
}

void OAboutDisp::setVersionText(const char* version)
{
    version_ = version != nullptr ? version : "";
    contentDirty_ = true;
}

void OAboutDisp::setTextStyle(const char* font, int32_t size, const OColor& color)
{
    font_ = font != nullptr ? font : "Arial";
    fontSize_ = size;
    textColor_ = color;
    contentDirty_ = true;
}

void OAboutDisp::placeText(OCanvas& canvas, const std::string& text, const OPoint& at)
{
    canvas.setFont(font_.c_str(), fontSize_, kOFontPlain);
    canvas.setColor(textColor_);
    const int32_t width = canvas.getTextWidth(text.c_str());
    // With centring, at.x is the middle of the text: x 100 and a width of 41 give 100 - 20 = 80 as
    // the left edge.
    const int32_t left = centred_ ? at.x - width / 2 : at.x;
    canvas.drawText(
        text.c_str(), { left, at.y, left + width, at.y + kLineHeight }, kOAlignLeft | kOAlignMiddle);
}

void OAboutDisp::compose(OCanvas& canvas)
{
    ORect r;
    getRect(r);
    const ORect area { 0, 0, r.width(), r.height() };
    canvas.setColor(kOBlack);
    canvas.fillRect(area);
    canvas.setColor({ 40, 40, 40 });
    canvas.setLineWidth(1);
    // Every second row gets a dark grey line, so a height of 6 has them at 1, 3 and 5. The bitmap
    // goes on top and hides those it covers.
    for (int32_t y = 1; y < area.bottom; y += 2) {
        canvas.moveTo(0, y);
        canvas.lineTo(area.right, y);
    }
    if (bitmap_ != nullptr)
        canvas.drawBitmap(bitmap_, area, { 0, 0 });
    placeText(canvas, "Version " + version_, first_);
}

void OAmpSimAboutDisp::setTexts(const char* shortVersion, const char* legalNotice)
{
    firstLine_ = std::string(kProductLine) + (shortVersion != nullptr ? shortVersion : "");
    secondLine_ = legalNotice != nullptr ? legalNotice : "";
    setContentDirty();
    setDirty(true);
}

void OAmpSimAboutDisp::compose(OCanvas& canvas)
{
    ORect r;
    getRect(r);
    // No black fill here, unlike the base compose: where the bitmap leaves pixels uncovered, the
    // picture keeps what it held before.
    if (bitmap() != nullptr)
        canvas.drawBitmap(bitmap(), { 0, 0, r.width(), r.height() }, { 0, 0 });
    placeText(canvas, firstLine_, firstPosition());
    placeText(canvas, secondLine_, secondPosition());
}

} // namespace qb::ampsim
