/*
 * Draws shapes, text and images through the painter that getPainter supplies. Colour, line and
 * clip settings are kept in fields, and each of their setters ends in applyState, which sends the
 * whole state to the painter again. Unscaled copies of bitmaps and canvases meet in drawImage,
 * which reports the painted rectangle to imageDrawn. The offscreen canvas paints into its own
 * image. The onscreen one paints into the window's back buffer, and its imageDrawn copies the
 * reported rectangle to the window's image and presents it, together with shapes and text already
 * drawn there.
 */
#include "gui/platform/OCairoCanvasImp.h"

#include <cmath>
#include <cstring>

#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/platform/OSaturate.h"
#include "sdk/draw/TextEngine.h"

namespace {

qb::draw::Rect toDraw(const ORect& r)
{
    return { r.left, r.top, r.right, r.bottom };
}

const qb::draw::Image* sourceImage(OCanvasImp* source)
{
    // The cast gives null for a null source as well as for another kind of canvas; the callers
    // then draw nothing.
    auto* cairoSource = dynamic_cast<OCairoCanvasImp*>(source);
    return cairoSource ? cairoSource->getImage() : nullptr;
}

const qb::draw::Image* bitmapImage(OBitmapImp* bitmap)
{
    auto* cairoBitmap = dynamic_cast<OCairoBitmapImp*>(bitmap);
    return cairoBitmap ? &cairoBitmap->getImage() : nullptr;
}

} // namespace

OCairoCanvasImp::~OCairoCanvasImp() = default;

// Only the size of rect counts, its position is dropped. The caller owns the new canvas.
OCanvasImp* OCairoCanvasImp::createOffscreen(const ORect& rect)
{
    return new OCairoOffscreenCanvasImp(rect.width(), rect.height());
}

void OCairoCanvasImp::applyState()
{
    qb::draw::Painter& p = getPainter();
    qb::draw::Pen pen;
    pen.color = color_;
    pen.width = static_cast<float>(lineWidth_);
    // Any style other than dashed draws solid.
    pen.style = lineStyle_ == kOLineDashed ? qb::draw::LineStyle::kDash : qb::draw::LineStyle::kSolid;
    pen.cap = qb::draw::LineCap::kRound;
    p.setPen(pen);
    // Pen and brush share one colour, so outlines and fills always match the last setColor.
    p.setBrush(color_);
    switch (clipKind_) {
    case Clip::kNone:
        p.resetClip();
        break;
    case Clip::kRect:
        p.setClipRect(toDraw(clip_));
        break;
    case Clip::kEllipse:
        // The ellipse reaches one pixel further left and up while its right and bottom edges stay:
        // a clip from 10 to 20 becomes start 9 and width 11, which still ends at 20.
        p.setClipEllipse(clip_.left - 1, clip_.top - 1, clip_.width() + 1, clip_.height() + 1);
        break;
    }
}

void OCairoCanvasImp::setClipRect(const ORect& rect)
{
    clipKind_ = Clip::kRect;
    clip_ = rect;
    applyState();
}

void OCairoCanvasImp::setClipEllipse(const ORect& rect)
{
    clipKind_ = Clip::kEllipse;
    clip_ = rect;
    applyState();
}

void OCairoCanvasImp::resetClip()
{
    // clip_ keeps its old rectangle, which applyState does not read for this kind.
    clipKind_ = Clip::kNone;
    applyState();
}

void OCairoCanvasImp::clearRect(const ORect& rect)
{
    getPainter().clear(toDraw(rect));
}

void OCairoCanvasImp::setColor(const OColor& color, uint8_t alpha)
{
    color_ = { color.red, color.green, color.blue, alpha };
    applyState();
}

void OCairoCanvasImp::setLineWidth(int32_t width)
{
    lineWidth_ = width;
    applyState();
}

void OCairoCanvasImp::setLineStyle(int32_t style)
{
    lineStyle_ = style;
    applyState();
}

void OCairoCanvasImp::moveTo(const OPoint& point)
{
    position_ = point;
}

void OCairoCanvasImp::lineTo(const OPoint& point)
{
    getPainter().line({ position_.x, position_.y }, { point.x, point.y });
    // The end becomes the next start, so successive calls join into one path after a single
    // moveTo.
    position_ = point;
}

void OCairoCanvasImp::drawRect(const ORect& rect)
{
    getPainter().strokeRect(toDraw(rect));
}

void OCairoCanvasImp::fillRect(const ORect& rect)
{
    getPainter().fillRect(toDraw(rect));
}

void OCairoCanvasImp::drawPolygon(const OPoint* points, int32_t count)
{
    // Besides skipping empty input, this keeps a negative count from turning into a huge size in
    // the cast below.
    if (!points || count <= 0)
        return;
    // The buffer grows to the largest polygon seen and is reused.
    pointBuffer_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        pointBuffer_[static_cast<size_t>(i)] = { points[i].x, points[i].y };
    getPainter().strokePolygon(pointBuffer_);
}

void OCairoCanvasImp::fillPolygon(const OPoint* points, int32_t count)
{
    if (!points || count <= 0)
        return;
    pointBuffer_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        pointBuffer_[static_cast<size_t>(i)] = { points[i].x, points[i].y };
    getPainter().fillPolygon(pointBuffer_);
}

// Needs no applyState: the font is not part of the painter's state, as fontSpec builds it from
// these fields for each text call.
void OCairoCanvasImp::setFont(const char* name, int32_t size, int32_t style)
{
    const char* n = name ? name : "";
    // A null name becomes an empty family, and a longer one is cut to 255 bytes.
    fontFamily_.assign(n, strnlen(n, 255));
    fontSize_ = static_cast<float>(size);
    fontStyle_ = style & (kOFontBold | kOFontItalic | kOFontUnderline);
}

void OCairoCanvasImp::setStockFont(int32_t index, int32_t style)
{
    // Callers pass 0 to 4; anything else takes the normal size rather than reading past the
    // table.
    const int32_t size
        = index >= 0 && index < 5 ? kOStockFontSizes[index] : kOStockFontSizes[kOStockFontNormal];
    setFont("Arial", size, style);
}

int32_t OCairoCanvasImp::getFontSize()
{
    return oSaturatingTrunc(fontSize_);
}

qb::draw::FontSpec OCairoCanvasImp::fontSpec() const
{
    qb::draw::FontSpec spec;
    spec.family = fontFamily_;
    spec.sizePx = fontSize_;
    spec.bold = (fontStyle_ & kOFontBold) != 0;
    spec.italic = (fontStyle_ & kOFontItalic) != 0;
    spec.underline = (fontStyle_ & kOFontUnderline) != 0;
    return spec;
}

int32_t OCairoCanvasImp::getTextWidth(const char* text)
{
    if (!text || !*text || fontSize_ <= 0)
        return 0;
    const qb::draw::FontSpec spec = fontSpec();
    const float width = qb::draw::TextEngine::forThisThread().measure(spec, text).width;
    // Padding is added on both sides and the sum rounded up: a measured 40.3 with a padding of 2
    // gives 45. drawText computes its width the same way, so the two must change together.
    return oSaturatingCeil(width + 2 * qb::draw::Painter::textPadding(fontSize_));
}

void OCairoCanvasImp::drawText(const char* text, const ORect& rect, int32_t align)
{
    if (!text || !*text || fontSize_ <= 0)
        return;
    const qb::draw::FontSpec spec = fontSpec();
    qb::draw::TextEngine& engine = qb::draw::TextEngine::forThisThread();
    const float size = fontSize_;
    const float measured = engine.measure(spec, text).width;
    const float w = std::ceil(measured + 2 * qb::draw::Painter::textPadding(size));
    const qb::draw::FontMetrics m = engine.metrics(spec);
    const float ascent = m.ascent + 0.5f;
    const float descent = m.descent + 0.5f;

    const float xLeft = static_cast<float>(rect.left);
    // With left 0, right 100 and w 40 this gives 30. Text wider than the rectangle sticks out
    // equally on both sides: right 30 gives -5.
    const float xCentre = (static_cast<float>(rect.left) + (static_cast<float>(rect.right) - w)) * 0.5f;
    const float xRight = static_cast<float>(rect.right) - w;
    // Example with top 10, bottom 30, size 12 and metrics 11 and 3: yTop is 10 - 11.5 - 3.5 + 12 =
    // 7, yBottom is 18 and yMiddle 12.5.
    const float yTop = static_cast<float>(rect.top) - ascent - descent + size;
    const float yBottom = static_cast<float>(rect.bottom) - size;
    const float yMiddle = (yTop + yBottom) * 0.5f;

    float x = xCentre;
    qb::draw::TextHAlign h = qb::draw::TextHAlign::kNear;
    // If several bits are set, left wins over centre and centre over right. With none, x stays
    // centred. The vertical bits below work alike: top, middle, bottom, and middle when none is
    // set.
    if (align & kOAlignLeft) {
        x = xLeft;
    } else if (align & kOAlignCentre) {
        x = xCentre;
        h = qb::draw::TextHAlign::kCentre;
    } else if (align & kOAlignRight) {
        x = xRight;
        h = qb::draw::TextHAlign::kFar;
    }
    float y = yMiddle;
    if (align & kOAlignTop)
        y = yTop;
    else if (align & kOAlignMiddle)
        y = yMiddle;
    else if (align & kOAlignBottom)
        y = yBottom;
    // Text is clipped to its own rectangle only, whatever clip is set.
    getPainter().drawText(spec, text, x, y, w, h, toDraw(rect));
}

void OCairoCanvasImp::drawImage(
    const qb::draw::Image* image, const ORect& rect, const OPoint& point, uint8_t alpha, const OColor* key)
{
    if (!image || image->isNull())
        return;
    // Stays empty without a key, so no colour is left out of the copy.
    std::optional<uint32_t> k;
    if (key)
        k = key->rgb();
    getPainter().drawImage(*image, toDraw(rect), { point.x, point.y }, alpha, k);
    // Must follow the drawing, because the onscreen canvas copies the finished pixels from here.
    imageDrawn(rect);
}

void OCairoCanvasImp::drawCanvasPlain(OCanvasImp* source, const ORect& rect, const OPoint& point)
{
    drawImage(sourceImage(source), rect, point, 255, nullptr);
}

void OCairoCanvasImp::drawCanvasKeyed(
    OCanvasImp* source, const ORect& rect, const OPoint& point, const OColor& key)
{
    drawImage(sourceImage(source), rect, point, 255, &key);
}

void OCairoCanvasImp::drawCanvasBlended(
    OCanvasImp* source, const ORect& rect, const OPoint& point, uint8_t alpha)
{
    drawImage(sourceImage(source), rect, point, alpha, nullptr);
}

void OCairoCanvasImp::drawCanvasRect(OCanvasImp* source, const ORect& rect, const ORect& sourceRect)
{
    // This path does not pass through drawImage, so it needs its own null check.
    if (const qb::draw::Image* image = sourceImage(source))
        getPainter().drawImageScaled(*image, toDraw(rect), toDraw(sourceRect));
}

void OCairoCanvasImp::drawBitmapPlain(OBitmapImp* bitmap, const ORect& rect, const OPoint& point)
{
    drawImage(bitmapImage(bitmap), rect, point, 255, nullptr);
}

void OCairoCanvasImp::drawBitmapKeyed(
    OBitmapImp* bitmap, const ORect& rect, const OPoint& point, const OColor& key)
{
    drawImage(bitmapImage(bitmap), rect, point, 255, &key);
}

void OCairoCanvasImp::drawBitmapBlended(
    OBitmapImp* bitmap, const ORect& rect, const OPoint& point, uint8_t alpha)
{
    drawImage(bitmapImage(bitmap), rect, point, alpha, nullptr);
}

void OCairoCanvasImp::drawBitmapRect(OBitmapImp* bitmap, const ORect& rect, const ORect& sourceRect)
{
    if (const qb::draw::Image* image = bitmapImage(bitmap))
        getPainter().drawImageScaled(*image, toDraw(rect), toDraw(sourceRect));
}

OCairoOffscreenCanvasImp::OCairoOffscreenCanvasImp(int32_t width, int32_t height)
    : image_(width, height)
    , painter_(image_)
{
    // Replaces the new painter's own settings with the canvas's. It runs here because painter_
    // does not exist yet while the base class is being constructed.
    applyState();
}

OCairoOnscreenCanvasImp::OCairoOnscreenCanvasImp(qb::draw::PlatformWindow& window)
    : window_(window)
    , backBuffer_(window.backBuffer())
    , painter_(backBuffer_)
{
    // Every paint starts on opaque black, as on a fresh buffer; the window's content is not
    // read.
    painter_.setBrush({ 0, 0, 0, 255 });
    // The fill uses the black brush set just before; applyState must come after it to put the
    // canvas's own colour back.
    painter_.fillRect(backBuffer_.bounds());
    applyState();
}

void OCairoOnscreenCanvasImp::imageDrawn(const ORect& rect)
{
    qb::draw::Image& target = window_.image();
    // Limited to both images, as the row copy below checks no bounds: columns 90 to 130 with a
    // back buffer 100 wide and a window 120 wide leave 90 to 100.
    const qb::draw::Rect r = toDraw(rect).intersected(backBuffer_.bounds()).intersected(target.bounds());
    if (r.isEmpty())
        return;
    // Pending drawing on both sides has to be finished before the pixels are read and written
    // directly.
    painter_.flush();
    target.flush();
    // Copied row by row, since only part of each row is wanted; a pixel takes 4 bytes and keeps
    // its position.
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(target.row(y) + r.left, backBuffer_.row(y) + r.left, static_cast<size_t>(r.width()) * 4);
    // Tells the image that its pixels changed behind its back, before present shows the copied
    // part.
    target.markDirty();
    window_.present(r);
}
