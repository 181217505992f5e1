/*
 * Draws onto an image through a painter while keeping its own record of pen, brush, font, shape
 * mode and clip. The setters that feed the painter store the value and pass it on if a painter
 * exists; attachSurface builds a painter and replays the stored state into it. Callers work in
 * local coordinates, to which the offset is added, while the clip is stored in surface
 * coordinates. The offscreen variant owns a bitmap, draws into it and copies it to another context
 * on request.
 */
#include "sdk/gui/CDrawContext.h"

#include <algorithm>

#include "sdk/gui/CBitmap.h"
#include "sdk/gui/CFontDesc.h"
#include "sdk/gui/CFrame.h"

namespace Kolvarden {

namespace {
qb::draw::Color toDraw(CColor c)
{
    return { c.red, c.green, c.blue, c.alpha };
}
} // namespace

CDrawContext::CDrawContext(CFrame* frame, qb::draw::Image* deviceContext, qb::draw::PlatformWindow* window)
    : frame_(frame)
    , deviceContext_(deviceContext)
    , window_(window)
{
    // The clip has to be set before attachSurface, which hands it to the new painter.
    clipRect_ = frameClip();
    // An image passed in wins; the window's own image serves only when none was given.
    if (!deviceContext_ && window_)
        deviceContext_ = &window_->image();
    if (deviceContext_)
        attachSurface(deviceContext_);
    if (window_) {
        const qb::draw::Point origin = window_->screenOrigin();
        globalOffset = { origin.x, origin.y };
    }
    font_ = kSystemFont;
    // The context holds its own reference on the font, given back when setFont replaces it or in
    // the destructor.
    font_->retain();
}

CDrawContext::~CDrawContext()
{
    if (font_)
        font_->release();
}

void CDrawContext::attachSurface(qb::draw::Image* image)
{
    deviceContext_ = image;
    painter_ = std::make_unique<qb::draw::Painter>(*image);
    // The pen, the brush and the shape mode start as the fields say.
    qb::draw::Pen pen;
    pen.color = toDraw(frameColor_);
    pen.width = static_cast<float>(lineWidth_);
    pen.style = lineStyle_ == kLineOnOffDash ? qb::draw::LineStyle::kDot : qb::draw::LineStyle::kSolid;
    painter_->setPen(pen);
    painter_->setBrush(toDraw(fillColor_));
    painter_->setAntialias(drawMode_ == kAntialias);
    const CRect& c = clipRect_;
    painter_->setClipRect({ c.left, c.top, c.right, c.bottom });
}

void CDrawContext::detachSurface()
{
    // The painter was built on the image, so it goes before the pointer is cleared.
    painter_.reset();
    deviceContext_ = nullptr;
}

CRect CDrawContext::frameClip() const
{
    if (frame_)
        return frame_->bounds();
    // Without a frame there is no size to go by, so the clip starts as a fixed 1000 by 1000 area.
    return CRect(0, 0, 1000, 1000);
}

void CDrawContext::setLineStyle(int32 style)
{
    // Skipping an equal value relies on the painter matching the field, which holds because
    // attachSurface replays the fields into each new painter.
    if (style == lineStyle_)
        return;
    lineStyle_ = style;
    if (painter_) {
        // The current pen is read back and only its style changed, so that colour and width
        // survive. The width and colour setters work the same way.
        qb::draw::Pen pen = painter_->pen();
        pen.style = style == kLineOnOffDash ? qb::draw::LineStyle::kDot : qb::draw::LineStyle::kSolid;
        painter_->setPen(pen);
    }
}

void CDrawContext::setLineWidth(int32 width)
{
    if (width == lineWidth_)
        return;
    lineWidth_ = width;
    if (painter_) {
        qb::draw::Pen pen = painter_->pen();
        pen.width = static_cast<float>(width);
        painter_->setPen(pen);
    }
}

void CDrawContext::setDrawMode(int32 mode)
{
    if (mode == drawMode_)
        return;
    drawMode_ = mode;
    if (painter_)
        painter_->setAntialias(mode == kAntialias);
}

void CDrawContext::setFrameColor(CColor color)
{
    if (color == frameColor_)
        return;
    frameColor_ = color;
    if (painter_) {
        qb::draw::Pen pen = painter_->pen();
        pen.color = toDraw(color);
        painter_->setPen(pen);
    }
}

void CDrawContext::setFillColor(CColor color)
{
    if (color == fillColor_)
        return;
    fillColor_ = color;
    if (painter_)
        painter_->setBrush(toDraw(color));
}

void CDrawContext::setFontColor(CColor color)
{
    fontColor_ = color;
}

void CDrawContext::setFont(CFontDesc* font, int32 size, int32 style)
{
    if (!font)
        return;
    CFontDesc* next = nullptr;
    if ((size <= 0 || size <= font->getSize()) && (style == -1 || style == font->getStyle())) {
        next = font;
        next->retain();
    } else {
        // A new font starts with one reference, which the context keeps; only the shared font
        // above needs a retain.
        next = new CFontDesc(
            font->getName(), size > 0 ? size : font->getSize(), style != -1 ? style : font->getStyle());
    }
    // The old font is released after the next one is retained, so setting the font already in use
    // cannot destroy it.
    if (font_)
        font_->release();
    font_ = next;
}

// Takes a rectangle in local coordinates. With an offset of (10, 20), the rectangle (0, 0, 50, 50)
// is stored as (10, 20, 60, 70), and getClipRect subtracts the same offset again.
void CDrawContext::applyClip(const CRect& rect)
{
    CRect r = rect;
    r.offset(offset.x, offset.y);
    if (r == clipRect_)
        return;
    clipRect_ = r;
    if (painter_)
        painter_->setClipRect({ r.left, r.top, r.right, r.bottom });
}

CRect& CDrawContext::getClipRect(CRect& out) const
{
    out = clipRect_;
    out.offset(-offset.x, -offset.y);
    return out;
}

void CDrawContext::clearClip()
{
    const CRect r = frameClip();
    applyClip(r);
    clipRect_ = r;
}

void CDrawContext::drawRect(const CRect& rect, int32 style)
{
    if (!painter_)
        return;
    CRect r = rect;
    r.offset(offset.x, offset.y);
    // Swapped edges are put in order, so a rectangle from 50 to 10 is drawn as 10 to 50.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const qb::draw::Rect d { r.left, r.top, r.right, r.bottom };
    // The fill comes before the stroke, so the outline stays on top.
    if (style == kDrawFilled || style == kDrawFilledAndStroked)
        painter_->fillRect(d);
    if (style == kDrawStroked || style == kDrawFilledAndStroked)
        painter_->strokeRect(d);
}

COffscreenContext::COffscreenContext(CFrame* frame, int32 width, int32 height, CColor background)
    : CDrawContext(frame, nullptr, nullptr)
    , bitmap_(new CBitmap(width, height))
    , width_(width)
    , height_(height)
    , background_(background)
{
    // Negative sizes reach from the size to 0.
    setOffset({ 0, 0 });
    // There is no painter yet, so this only replaces the stored frame clip; attachSurface then
    // passes it on.
    applyClip(CRect(std::min(0, width), std::min(0, height), std::max(0, width), std::max(0, height)));
    if (qb::draw::Image* image = bitmap_->getGdiPlusBitmap())
        attachSurface(image);
}

COffscreenContext::~COffscreenContext()
{
    // The painter draws into the bitmap: it goes first.
    detachSurface();
    // Gives up the reference the bitmap was created with.
    bitmap_->release();
}

void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset)
{
    if (dest)
        bitmap_->draw(dest, destRect, srcOffset);
}

} // namespace Kolvarden
