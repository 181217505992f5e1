/*
 * Takes local coordinates, adds offset_ to them, hands them to the platform object behind getImp()
 * and marks the canvas as modified when something is drawn. Copies from another canvas or a bitmap
 * first return on a null source or a rect without area. drawCanvas and drawBitmap pick a keyed or
 * a plain copy by the source's transparent colour setting. An offscreen canvas gets its platform
 * object through its parent and sets its offset so that the parent's coordinates still fit the
 * smaller surface. OCanvasStateSt brackets a piece of drawing and puts platform state and offset
 * back at its end.
 */
#include "gui/platform/OCanvas.h"

#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvasImp.h"

namespace {
// Width and height both have to be above zero, so a rect of 10 by 0 is refused by the copy
// methods.
bool hasArea(const ORect& r)
{
    return r.width() > 0 && r.height() > 0;
}
} // namespace

OCanvas::~OCanvas() = default;

// Takes effect for later calls only. Shapes and clips already handed to the platform object were
// converted with the old offset and stay where they are.
void OCanvas::setOffset(const OPoint& offset)
{
    offset_ = offset;
}

void OCanvas::getOffset(OPoint& offset) const
{
    offset = offset_;
}

void OCanvas::toLocal(OPoint& point) const
{
    point.x -= offset_.x;
    point.y -= offset_.y;
}

void OCanvas::toGlobal(OPoint& point) const
{
    point.x += offset_.x;
    point.y += offset_.y;
}

void OCanvas::toLocalRect(ORect& rect) const
{
    rect.left -= offset_.x;
    rect.right -= offset_.x;
    rect.top -= offset_.y;
    rect.bottom -= offset_.y;
}

void OCanvas::toGlobalRect(ORect& rect) const
{
    rect.left += offset_.x;
    rect.right += offset_.x;
    rect.top += offset_.y;
    rect.bottom += offset_.y;
}

void OCanvas::setModified(bool modified)
{
    modified_ = modified;
}

bool OCanvas::isModified() const
{
    return modified_;
}

// Also switches keying on, so drawCanvas takes the keyed path when this canvas is the source. To
// store a colour with keying off, call setTransparent(false) afterwards.
void OCanvas::setTransparentColor(const OColor& color)
{
    transparentColor_ = color;
    hasTransparentColor_ = true;
}

void OCanvas::getTransparentColor(OColor& color) const
{
    color = transparentColor_;
}

void OCanvas::setTransparent(bool on)
{
    hasTransparentColor_ = on;
}

bool OCanvas::hasTransparentColor() const
{
    return hasTransparentColor_;
}

// The offset is a member of this class and is not passed along here, so OCanvasStateSt saves it
// separately.
void OCanvas::saveState()
{
    getImp()->saveState();
}

void OCanvas::restoreState()
{
    getImp()->restoreState();
}

void OCanvas::setClipRect(const ORect& rect)
{
    ORect r = rect;
    toGlobalRect(r);
    getImp()->setClipRect(r);
}

void OCanvas::setClipEllipse(const ORect& rect)
{
    ORect r = rect;
    toGlobalRect(r);
    getImp()->setClipEllipse(r);
}

void OCanvas::resetClip()
{
    getImp()->resetClip();
}

void OCanvas::clearRect(const ORect& rect)
{
    getImp()->clearRect(rect);
}

void OCanvas::setColor(const OColor& color, uint8_t alpha)
{
    getImp()->setColor(color, alpha);
}

void OCanvas::setLineWidth(int32_t width)
{
    getImp()->setLineWidth(width);
}

void OCanvas::setLineStyle(OLineStyle style)
{
    getImp()->setLineStyle(style);
}

void OCanvas::moveTo(int32_t x, int32_t y)
{
    moveTo(OPoint { x, y });
}

void OCanvas::moveTo(const OPoint& point)
{
    OPoint p = point;
    toGlobal(p);
    getImp()->moveTo(p);
    setModified(true);
}

void OCanvas::lineTo(int32_t x, int32_t y)
{
    lineTo(OPoint { x, y });
}

void OCanvas::lineTo(const OPoint& point)
{
    OPoint p = point;
    toGlobal(p);
    getImp()->lineTo(p);
    setModified(true);
}

void OCanvas::drawRect(const ORect& rect)
{
    ORect r = rect;
    toGlobalRect(r);
    getImp()->drawRect(r);
    setModified(true);
}

void OCanvas::fillRect(const ORect& rect)
{
    ORect r = rect;
    toGlobalRect(r);
    getImp()->fillRect(r);
    setModified(true);
}

void OCanvas::drawPolygon(OPoint* points, int32_t count)
{
    // The caller's array is shifted in place, not copied, so it must be writable and nothing else
    // may use it during the call.
    for (int32_t i = 0; i < count; ++i)
        toGlobal(points[i]);
    getImp()->drawPolygon(points, count);
    // Undoes the shift, so the caller gets its local points back and can draw the same array
    // again.
    for (int32_t i = 0; i < count; ++i)
        toLocal(points[i]);
    setModified(true);
}

void OCanvas::fillPolygon(OPoint* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        toGlobal(points[i]);
    getImp()->fillPolygon(points, count);
    for (int32_t i = 0; i < count; ++i)
        toLocal(points[i]);
    setModified(true);
}

void OCanvas::setFont(const char* name, int32_t size, OFontStyle style)
{
    getImp()->setFont(name, size, style);
    setModified(true);
}

void OCanvas::setStockFont(OStockFontSize size, OFontStyle style)
{
    getImp()->setStockFont(size, style);
    setModified(true);
}

int32_t OCanvas::getFontSize() const
{
    return getImp()->getFontSize();
}

int32_t OCanvas::getTextWidth(const char* text)
{
    return getImp()->getTextWidth(text);
}

void OCanvas::drawText(const char* text, const ORect& rect, OTextAlign align)
{
    ORect r = rect;
    toGlobalRect(r);
    getImp()->drawText(text, r, align);
    setModified(true);
}

void OCanvas::drawCanvas(OCanvas* source, const ORect& rect, const OPoint& sourcePoint)
{
    // A null source goes to the plain branch too, where drawCanvasPlain returns without drawing.
    if (source && source->hasTransparentColor()) {
        OColor key;
        source->getTransparentColor(key);
        drawCanvasKeyed(source, rect, sourcePoint, key);
    } else {
        drawCanvasPlain(source, rect, sourcePoint);
    }
}

void OCanvas::drawCanvasPlain(OCanvas* source, const ORect& rect, const OPoint& sourcePoint)
{
    if (!source || !hasArea(rect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    OPoint p = sourcePoint;
    // sourcePoint is local to the source, so the source's offset converts it, not the offset of
    // this canvas.
    source->toGlobal(p);
    getImp()->drawCanvasPlain(source->getImp(), r, p);
    setModified(true);
}

void OCanvas::drawCanvasKeyed(
    OCanvas* source, const ORect& rect, const OPoint& sourcePoint, const OColor& key)
{
    if (!source || !hasArea(rect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    OPoint p = sourcePoint;
    source->toGlobal(p);
    getImp()->drawCanvasKeyed(source->getImp(), r, p, key);
    setModified(true);
}

void OCanvas::drawCanvasBlended(OCanvas* source, const ORect& rect, const OPoint& sourcePoint, uint8_t alpha)
{
    if (!source || !hasArea(rect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    OPoint p = sourcePoint;
    source->toGlobal(p);
    getImp()->drawCanvasBlended(source->getImp(), r, p, alpha);
    setModified(true);
}

void OCanvas::drawCanvasRect(OCanvas* source, const ORect& rect, const ORect& sourceRect)
{
    if (!source || !hasArea(rect) || !hasArea(sourceRect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    ORect s = sourceRect;
    // The source rect is converted by its own canvas: with an offset of (10, 0) here and (-100, 0)
    // on the source, a left edge of 120 becomes 130 in r but 20 in s.
    source->toGlobalRect(s);
    getImp()->drawCanvasRect(source->getImp(), r, s);
    setModified(true);
}

void OCanvas::drawBitmap(OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint)
{
    if (bitmap && bitmap->hasTransparentColor()) {
        OColor key;
        bitmap->getTransparentColor(key);
        drawBitmapKeyed(bitmap, rect, sourcePoint, key);
    } else {
        drawBitmapPlain(bitmap, rect, sourcePoint);
    }
}

void OCanvas::drawBitmapPlain(OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint)
{
    if (!bitmap || !hasArea(rect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    // Unlike with a canvas as source, the source point is passed on as it came; only the target
    // rect is shifted.
    getImp()->drawBitmapPlain(bitmap->getImp(), r, sourcePoint);
    setModified(true);
}

void OCanvas::drawBitmapKeyed(
    OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint, const OColor& key)
{
    if (!bitmap || !hasArea(rect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    getImp()->drawBitmapKeyed(bitmap->getImp(), r, sourcePoint, key);
    setModified(true);
}

void OCanvas::drawBitmapBlended(OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint, uint8_t alpha)
{
    if (!bitmap || !hasArea(rect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    getImp()->drawBitmapBlended(bitmap->getImp(), r, sourcePoint, alpha);
    setModified(true);
}

void OCanvas::drawBitmapRect(OBitmap* bitmap, const ORect& rect, const ORect& sourceRect)
{
    if (!bitmap || !hasArea(rect) || !hasArea(sourceRect))
        return;
    ORect r = rect;
    toGlobalRect(r);
    getImp()->drawBitmapRect(bitmap->getImp(), r, sourceRect);
    setModified(true);
}

OCanvasImp* OOnscreenCanvas::createOffscreenImp(const ORect& rect)
{
    return imp_->createOffscreen(rect);
}

// The parent is used at once and must not be null. The surface is requested from (0, 0) with the
// size of rect.
OOffscreenCanvas::OOffscreenCanvas(OCanvas* parent, const ORect& rect)
    : imp_(parent->createOffscreenImp(ORect { 0, 0, rect.width(), rect.height() }))
{
    // For a rect from (100, 50) to (300, 150) the surface is 200 by 100, and a point drawn at
    // (120, 60) lands on it at (20, 10).
    setOffset({ -rect.left, -rect.top });
}

OOffscreenCanvas::~OOffscreenCanvas()
{
    delete imp_;
}

OCanvasImp* OOffscreenCanvas::createOffscreenImp(const ORect& rect)
{
    return imp_->createOffscreen(rect);
}

// The canvas must not be null and has to outlive this object, unless restore() has run before.
OCanvasStateSt::OCanvasStateSt(OCanvas* canvas)
    : canvas_(canvas)
{
    canvas_->getOffset(saved_);
    canvas_->saveState();
}

OCanvasStateSt::~OCanvasStateSt()
{
    restore();
}

// Can be called early to end the bracket. Clearing canvas_ turns the destructor's call into a
// no-op; otherwise restoreState would run twice for one saveState.
void OCanvasStateSt::restore()
{
    if (!canvas_)
        return;
    canvas_->restoreState();
    canvas_->setOffset(saved_);
    canvas_ = nullptr;
}
