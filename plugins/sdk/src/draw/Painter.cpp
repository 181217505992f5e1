/*
 * Draws shapes, images and text onto an Image through one cairo context. The clip, pen and brush
 * are only remembered when set; drawing operations bring them into cairo between begin() and
 * end(), so nothing set for one operation leaks into the next. begin() has to come before the
 * source, operator or line settings, since it saves the state and resets the operator, and end()
 * restores that state and drops the target's keyed copy. Coordinates name whole pixels, so strokes
 * are shifted by half a pixel to run through pixel centres while fills follow pixel borders. The
 * target must outlive the painter, whose destructor flushes into it.
 */
#include "sdk/draw/Painter.h"

#include <algorithm>
#include <cmath>

namespace qb::draw {

namespace {

void setSource(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void rect(cairo_t* cr, const Rect& r)
{
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
}

} // namespace

Painter::Painter(Image& target)
    : target_(target)
{
    // A null image still gets a (nil) context, so every operation is a quiet no-op.
    static Image placeholder(1, 1);
    // The shared 1 x 1 placeholder gives cairo a valid surface, and an empty clip is set along
    // with it, which resetClip also restores.
    cr_ = cairo_create(target.isNull() ? placeholder.surface() : target.surface());
    if (target.isNull())
        setClipRect({});
}

Painter::~Painter()
{
    flush();
    cairo_destroy(cr_);
}

void Painter::setClipRect(const Rect& clip)
{
    clipKind_ = ClipKind::kRect;
    clipRect_ = clip;
}

void Painter::setClipEllipse(double x, double y, double w, double h)
{
    clipKind_ = ClipKind::kEllipse;
    ellipse_[0] = x;
    ellipse_[1] = y;
    ellipse_[2] = w;
    ellipse_[3] = h;
}

void Painter::resetClip()
{
    clipKind_ = target_.isNull() ? ClipKind::kRect : ClipKind::kNone;
    clipRect_ = {};
}

// An ellipse also yields no value, so an empty result does not prove that drawing is unclipped.
std::optional<Rect> Painter::clipRect() const
{
    if (clipKind_ == ClipKind::kRect)
        return clipRect_;
    return std::nullopt;
}

void Painter::begin(const Rect* replaceClip, const Rect* intersect)
{
    cairo_save(cr_);
    // Clips are pixel-exact: an aliased clip never leaves partly covered edge pixels.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    if (replaceClip) {
        // A negative width would make cairo clip to the mirrored area; the zero rectangle shuts
        // everything out instead.
        rect(cr_, replaceClip->isEmpty() ? Rect {} : *replaceClip);
        cairo_clip(cr_);
    } else if (clipKind_ == ClipKind::kRect) {
        rect(cr_, clipRect_.isEmpty() ? Rect {} : clipRect_);
        cairo_clip(cr_);
    } else if (clipKind_ == ClipKind::kEllipse) {
        // Pixel-centre coordinates: the ellipse's centre moves by half a pixel.
        const double w = ellipse_[2], h = ellipse_[3];
        if (w <= 0 || h <= 0) {
            // Scaling by zero would put the context into a lasting error state, so a flat ellipse
            // becomes an empty clip.
            cairo_rectangle(cr_, 0, 0, 0, 0);
        } else {
            // Only the path is to be scaled: it survives the restore, while the transformation
            // does not. With x = 0 and w = 10 the ellipse spans 0.5 to 10.5.
            cairo_save(cr_);
            cairo_translate(cr_, ellipse_[0] + 0.5 + w / 2, ellipse_[1] + 0.5 + h / 2);
            cairo_scale(cr_, w / 2, h / 2);
            cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr_);
        }
        cairo_clip(cr_);
    }
    // Narrows whichever clip was applied above, as cairo_clip intersects with the current one.
    if (intersect) {
        rect(cr_, intersect->isEmpty() ? Rect {} : *intersect);
        cairo_clip(cr_);
    }
    cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

void Painter::end()
{
    cairo_restore(cr_);
    // A keyed copy made before this operation no longer shows the image.
    target_.dropCaches();
}

void Painter::applyPen()
{
    setSource(cr_, pen_.color);
    // Widths below one pixel still draw one pixel.
    const double w = std::max(1.0f, pen_.width);
    cairo_set_line_width(cr_, w);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    if (pen_.style == LineStyle::kSolid) {
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_set_line_cap(cr_, pen_.cap == LineCap::kRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    } else {
        // Dashes on whole pixels: square caps add half the width at both ends of each dash, so
        // a dot is a dash of length 0 and the pattern starts on the first pixel's centre.
        const double dot[2] = { 0, 2 * w };
        // At width 1 from pixel 0, the caps stretch the dash from 0.5..2.5 to 0..3: three pixels
        // on, one off. The dot pattern lights every second pixel.
        const double dash[2] = { 2 * w, 2 * w };
        cairo_set_dash(cr_, pen_.style == LineStyle::kDot ? dot : dash, 2, 0);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    }
}

void Painter::fillRect(const Rect& r)
{
    if (r.isEmpty())
        return;
    begin();
    setSource(cr_, brush_);
    rect(cr_, r);
    cairo_fill(cr_);
    end();
}

void Painter::strokeRect(const Rect& r)
{
    // The right and bottom edges are exclusive: a width of 10 at left 0 runs from 0.5 to 9.5 and
    // touches pixels 0 to 9.
    const int32_t w = r.width() - 1, h = r.height() - 1;
    if (w < 0 || h < 0)
        return;
    begin();
    applyPen();
    if (w == 0 || h == 0) {
        // A one-pixel-thin outline is a line: cairo draws nothing for a flat rectangle.
        cairo_move_to(cr_, r.left + 0.5, r.top + 0.5);
        cairo_line_to(cr_, r.left + w + 0.5, r.top + h + 0.5);
        // Set after applyPen so that it overrides the pen's cap; a 5 x 1 outline runs from 0.5 to
        // 4.5 and the caps extend it to 0..5.
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    } else {
        cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, w, h);
    }
    cairo_stroke(cr_);
    end();
}

void Painter::line(Point from, Point to)
{
    begin();
    applyPen();
    cairo_move_to(cr_, from.x + 0.5, from.y + 0.5);
    // From x = 2 to x = 5 the path is 2.5 to 5.5; square caps at width 1 widen it to 2..6, which
    // is pixels 2 to 5.
    cairo_line_to(cr_, to.x + 0.5, to.y + 0.5);
    // Both end pixels belong to the line; a round or square cap of half the width reaches them.
    if (pen_.style == LineStyle::kSolid && pen_.cap == LineCap::kFlat)
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(cr_);
    end();
}

// Builds a closed path. Callers pass a shift of 0 to fill along pixel borders and 0.5 to stroke
// through pixel centres.
void Painter::polygonPath(std::span<const Point> points, double shift)
{
    cairo_new_path(cr_);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr_, points[i].x + shift, points[i].y + shift);
        else
            cairo_line_to(cr_, points[i].x + shift, points[i].y + shift);
    }
    cairo_close_path(cr_);
}

void Painter::fillPolygon(std::span<const Point> points)
{
    if (points.size() < 3)
        return;
    begin();
    setSource(cr_, brush_);
    // Areas covered twice stay empty, such as the middle of a five-pointed star drawn in one
    // stroke.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    polygonPath(points, 0.0);
    cairo_fill(cr_);
    end();
}

void Painter::strokePolygon(std::span<const Point> points)
{
    if (points.size() < 2)
        return;
    begin();
    applyPen();
    polygonPath(points, 0.5);
    cairo_stroke(cr_);
    end();
}

void Painter::clear(const Rect& r)
{
    if (r.isEmpty())
        return;
    begin(nullptr, &r);
    // Has to follow begin(), which sets the operator to OVER. The paint makes the pixels
    // transparent, within both r and the clip in force.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    end();
}

void Painter::drawImage(
    const Image& src, const Rect& dst, Point srcPoint, uint8_t alpha, std::optional<uint32_t> key)
{
    if (dst.isEmpty() || src.isNull() || alpha == 0)
        return;
    if (&src == &target_) {
        // Onto itself: from a copy, so neither the key's cache nor the pixels change under
        // the copy.
        const Image copy = src.copy(src.bounds());
        drawImage(copy, dst, srcPoint, alpha, key);
        return;
    }
    const Rect wanted = Rect::ofSize(srcPoint.x, srcPoint.y, dst.width(), dst.height());
    // With a source 10 wide, srcPoint.x = -3 and dst 20..28, wanted is -3..5 and part 0..5, so the
    // drawing starts at 23 and is 5 wide.
    const Rect part = wanted.intersected(src.bounds());
    if (part.isEmpty())
        return;
    const Rect to = Rect::ofSize(
        dst.left + (part.left - wanted.left), dst.top + (part.top - wanted.top), part.width(), part.height());
    // The keyed copy belongs to src and must stay valid until the paint is done; drawing from the
    // target itself was diverted above for that reason.
    const Image& s = key ? src.keyed(*key) : src;
    s.flush();
    begin(nullptr, &to);
    // The offset puts source pixel part.left at to.left; being whole pixels, it keeps the copy
    // unblended.
    cairo_set_source_surface(cr_, s.surface(), to.left - part.left, to.top - part.top);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    if (alpha == 255)
        cairo_paint(cr_);
    else
        cairo_paint_with_alpha(cr_, alpha / 255.0);
    end();
}

void Painter::drawImageScaled(
    const Image& src, const Rect& dst, const Rect& srcRect, uint8_t alpha, std::optional<uint32_t> key)
{
    if (dst.isEmpty() || srcRect.isEmpty() || src.isNull() || alpha == 0)
        return;
    if (dst.width() == srcRect.width() && dst.height() == srcRect.height()) {
        drawImage(src, dst, { srcRect.left, srcRect.top }, alpha, key);
        return;
    }
    const Rect part = srcRect.intersected(src.bounds());
    if (part.isEmpty())
        return;
    // The destination shrinks in proportion to what the source lost to clipping.
    const double sx = static_cast<double>(dst.width()) / srcRect.width();
    const double sy = static_cast<double>(dst.height()) / srcRect.height();
    // A source range of -10..40 drawn to 0..100 has sx = 2. If the image starts at 0, ten columns
    // are lost, so x0 becomes 20 and the right edge stays at 100.
    const double x0 = dst.left + (part.left - srcRect.left) * sx;
    const double y0 = dst.top + (part.top - srcRect.top) * sy;
    const Rect to { static_cast<int32_t>(std::lround(x0)), static_cast<int32_t>(std::lround(y0)),
        static_cast<int32_t>(std::lround(x0 + part.width() * sx)),
        static_cast<int32_t>(std::lround(y0 + part.height() * sy)) };
    // Rounding can leave nothing of a strongly reduced part, and the matrix below divides by this
    // size.
    if (to.isEmpty())
        return;
    // A copy of just the source part, padded at its edges, so bilinear sampling never reaches
    // the neighbouring frame.
    const Image piece = (key ? src.keyed(*key) : src).copy(part);
    if (piece.isNull())
        return;
    begin(nullptr, &to);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(piece.surface());
    cairo_matrix_t m;
    cairo_matrix_init_scale(
        &m, part.width() / static_cast<double>(to.width()), part.height() / static_cast<double>(to.height()));
    // The matrix maps target to source: with 40 source columns on 20..100, x = 20 gives 0 and x =
    // 100 gives 40.
    cairo_matrix_translate(&m, -to.left, -to.top);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr_, pattern);
    if (alpha == 255)
        cairo_paint(cr_);
    else
        cairo_paint_with_alpha(cr_, alpha / 255.0);
    // The context holds its own reference to the pattern, so this gives up only ours.
    cairo_pattern_destroy(pattern);
    end();
}

void Painter::drawText(const FontSpec& font, std::string_view utf8, float x, float y, float boxWidth,
    TextHAlign align, const Rect& clip)
{
    if (utf8.empty())
        return;
    TextEngine& engine = TextEngine::forThisThread();
    const float pad = textPadding(font.sizePx);
    const float width = engine.measure(font, utf8).width;
    // Padding applies at the near and far edges but not to centred text. With x = 10, a box of
    // 100, a text of 40 and a pad of 2, the starts are 12, 40 and 68.
    float originX = x + pad;
    if (align == TextHAlign::kCentre)
        originX = x + (boxWidth - width) * 0.5f;
    else if (align == TextHAlign::kFar)
        originX = x + boxWidth - pad - width;
    const float baseline = y + engine.metrics(font).ascent;
    // The given clip replaces the painter's own clip for this text.
    begin(&clip);
    setSource(cr_, brush_);
    engine.draw(cr_, font, utf8, originX, baseline);
    end();
}

// Needed before the target's pixels are read directly while the painter is still alive.
void Painter::flush()
{
    cairo_surface_flush(cairo_get_target(cr_));
    target_.markDirty();
}

} // namespace qb::draw
