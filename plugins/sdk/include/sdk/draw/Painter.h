#pragma once
// Drawing on an Image by the pixel rules the editors were designed for: integer coordinates
// are pixel centres, shapes are not anti-aliased unless asked, a rectangle fill of (l, t, w, h)
// covers exactly w x h pixels, an outline drawn at width - 1 and height - 1 stays inside them,
// and images are copied 1:1 onto whole pixels. Every operation runs inside the painter's clip
// (a rectangle or an ellipse; none clips only to the image) and composes with OVER.
// A painter keeps pen, brush and clip until changed. [main-thread]

#include <cairo.h>

#include <optional>
#include <span>
#include <string_view>

#include "sdk/draw/DrawTypes.h"
#include "sdk/draw/Image.h"
#include "sdk/draw/TextEngine.h"

namespace qb::draw {

enum class LineStyle { kSolid, kDot, kDash };
enum class LineCap { kFlat, kRound };
enum class TextHAlign { kNear, kCentre, kFar };

struct Pen {
    Color color { 0, 0, 0, 255 };
    float width = 1.0f;
    LineStyle style = LineStyle::kSolid;
    LineCap cap = LineCap::kFlat;
};

class Painter {
public:
    // The target must outlive the painter.
    explicit Painter(Image& target);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Image& target() { return target_; }

    void setPen(const Pen& pen) { pen_ = pen; }
    const Pen& pen() const { return pen_; }
    void setBrush(Color color) { brush_ = color; }
    Color brush() const { return brush_; }
    // Anti-aliased shapes (off by default). Images and text are unaffected.
    void setAntialias(bool on) { antialias_ = on; }

    // Replaces the clip. An empty rectangle clips everything away.
    void setClipRect(const Rect& clip);
    // The ellipse inscribed in (x, y, w, h), given in pixel-centre coordinates.
    void setClipEllipse(double x, double y, double w, double h);
    void resetClip();
    // The clip rectangle, when the clip is one.
    std::optional<Rect> clipRect() const;

    void fillRect(const Rect& r);
    // Outline of the pixels of r: from (left, top) to (right - 1, bottom - 1).
    void strokeRect(const Rect& r);
    // A line between two pixel centres, both included.
    void line(Point from, Point to);
    // Closed polygon, even-odd fill.
    void fillPolygon(std::span<const Point> points);
    void strokePolygon(std::span<const Point> points);
    // Sets the pixels of r inside the clip to transparent black.
    void clear(const Rect& r);

    // Copies the part of `src` at `srcPoint` with the size of `dst` onto `dst`, with its
    // opacity scaled by alpha / 255, leaving out pixels of exactly the colour `key` (0xRRGGBB)
    // when given. The source part is clipped to the source image first, so nothing outside it
    // is read and the destination shrinks with it. Nothing for empty rectangles.
    void drawImage(const Image& src, const Rect& dst, Point srcPoint, uint8_t alpha = 255,
        std::optional<uint32_t> key = std::nullopt);
    // Scales the part `srcRect` of `src` into `dst` (bilinear). Pixels outside `srcRect` never
    // reach the destination, so neighbouring frames of a strip do not bleed in.
    void drawImageScaled(const Image& src, const Rect& dst, const Rect& srcRect, uint8_t alpha = 255,
        std::optional<uint32_t> key = std::nullopt);

    // One line of text in the brush colour. (x, y) is the top-left of a layout box of width
    // `boxWidth` whose first line's baseline lies at y + ascent; the text keeps a padding of
    // size / 6 on both sides and is aligned inside the box. Only `clip` limits the text (the
    // painter's clip is not used).
    void drawText(const FontSpec& font, std::string_view utf8, float x, float y, float boxWidth,
        TextHAlign align, const Rect& clip);

    // Makes the target's pixels readable (Image::pixel) after drawing.
    void flush();

    // GDI-style text padding on each side of a measured text, pixels.
    static float textPadding(float sizePx) { return sizePx / 6.0f; }

private:
    enum class ClipKind { kNone, kRect, kEllipse };
    void begin(const Rect* replaceClip = nullptr, const Rect* intersect = nullptr);
    void end();
    void applyPen();
    void polygonPath(std::span<const Point> points, double shift);

    Image& target_;
    cairo_t* cr_ = nullptr;
    Pen pen_;
    Color brush_ { 0, 0, 0, 255 };
    bool antialias_ = false;
    ClipKind clipKind_ = ClipKind::kNone;
    Rect clipRect_;
    double ellipse_[4] = { 0, 0, 0, 0 };
};

} // namespace qb::draw
