// The canvas on image surfaces: shapes on the pixel grid, clips, offsets, the offscreen round
// trip, image copies (plain, keyed, blended, scaled) and what marks the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ImageCanvas.h"
#include "gui/platform/OBitmap.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OSaturate.h"
#include "sdk/draw/FrameCode.h"
#include "sdk/draw/PlatformWindow.h"

namespace qb::test {
namespace {

// Pixels are 32-bit ARGB with alpha in the top byte and the colours premultiplied by it.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;

// Which pixels of a region are set (non-transparent), row by row, as '#' and '.'.
std::vector<std::string> mask(ImageCanvas& c, int x0, int y0, int x1, int y1)
{
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
        std::string row;
        // Any pixel that is not clear counts, so a mask checks coverage and not colour. A faint
        // antialiased fringe would show up as an extra '#'.
        for (int x = x0; x < x1; ++x)
            row += c.px(x, y) != kClear ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(CanvasShapeTest, OutlineStaysInsideTheExclusiveEdges)
{
    ImageCanvas c(32, 32);
    c.canvas.setColor(kORed, 255);
    c.canvas.drawRect({ 10, 10, 20, 20 });
    // Goes two pixels beyond the rectangle on each side and through its interior, so a spilled
    // edge or a filled middle fails too.
    for (int y = 8; y < 22; ++y) {
        for (int x = 8; x < 22; ++x) {
            // The right and bottom edges are exclusive: a rectangle ending at 20 has its last
            // column and row at 19.
            const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            const bool edge = inside && (x == 10 || x == 19 || y == 10 || y == 19);
            EXPECT_EQ(c.px(x, y), edge ? kRed : kClear) << x << "," << y;
        }
    }
}

TEST(CanvasShapeTest, FillCoversExactlyTheRectangle)
{
    ImageCanvas c(16, 16);
    c.canvas.setColor(kORed, 255);
    // Covers columns 3 to 6 and rows 4 to 5, four by two pixels.
    c.canvas.fillRect({ 3, 4, 7, 6 });
    const std::vector<std::string> expected = {
        "..........",
        "..........",
        "..........",
        "..........",
        "...####...",
        "...####...",
        "..........",
    };
    EXPECT_EQ(mask(c, 0, 0, 10, 7), expected);
}

TEST(CanvasShapeTest, LineIncludesBothEndsAndStyleTwoIsSolid)
{
    ImageCanvas solid(24, 4), two(24, 4);
    for (ImageCanvas* c : { &solid, &two }) {
        c->canvas.setColor(kORed, 255);
        c->canvas.setLineStyle(c == &two ? 2 : kOLineSolid);
        c->canvas.moveTo(2, 1);
        c->canvas.lineTo(20, 1);
    }
    // From 2 to 20 with both ends included makes 19 pixels; a line that left out its end point
    // would have 18.
    EXPECT_EQ(mask(solid, 0, 1, 24, 2), std::vector<std::string> { "..###################..." });
    // Compares all four rows, so a style that changed the thickness would be noticed as well.
    EXPECT_EQ(mask(two, 0, 0, 24, 4), mask(solid, 0, 0, 24, 4));
}

TEST(CanvasShapeTest, DashedLineLeavesGaps)
{
    ImageCanvas c(24, 3);
    c.canvas.setColor(kORed, 255);
    c.canvas.setLineStyle(kOLineDashed);
    c.canvas.moveTo(0, 1);
    // Columns 0 to 23 hold exactly six periods of four pixels, so the row ends in a gap.
    c.canvas.lineTo(23, 1);
    // Three pixels on, one off.
    EXPECT_EQ(mask(c, 0, 1, 24, 2), std::vector<std::string> { "###.###.###.###.###.###." });
}

TEST(CanvasShapeTest, HalfTransparentLineBlendsWithWhatIsBelow)
{
    ImageCanvas c(8, 4);
    c.canvas.setColor(kOWhite, 255);
    // Fills only the lower half, so that row 1 stays transparent and row 2 is white for the two
    // lines below.
    c.canvas.fillRect({ 0, 2, 8, 4 });
    c.canvas.setColor(kORed, 128);
    c.canvas.moveTo(0, 1);
    c.canvas.lineTo(7, 1);
    c.canvas.moveTo(0, 2);
    c.canvas.lineTo(7, 2);
    // On transparent: red at 128/255 opacity, premultiplied.
    EXPECT_EQ(c.px(3, 1), 0x80800000u);
    // On white: red over white at half opacity.
    const qb::draw::Color over = c.image().color(3, 2);
    EXPECT_EQ(over.a, 255);
    EXPECT_EQ(over.r, 255);
    // White keeps 127/255 of its strength under the line, which gives 127; the tolerance allows
    // for rounding.
    EXPECT_NEAR(over.g, 127, 1);
    EXPECT_NEAR(over.b, 127, 1);
}

TEST(CanvasShapeTest, PolygonPointsAreGivenBackUnchanged)
{
    ImageCanvas c(20, 20);
    // With a non-zero offset, a canvas that shifted the caller's points in place would leave (15,
    // 15) or more in points[2].
    c.canvas.setOffset({ 5, 5 });
    c.canvas.setColor(kORed, 255);
    OPoint points[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    c.canvas.fillPolygon(points, 4);
    c.canvas.drawPolygon(points, 4);
    EXPECT_EQ(points[2], (OPoint { 10, 10 }));
    // Surface (6, 6) is local (1, 1), inside the polygon; (4, 4) lies before its shifted corner at
    // (5, 5).
    EXPECT_EQ(c.px(6, 6), kRed);
    EXPECT_EQ(c.px(4, 4), kClear);
}

TEST(CanvasClipTest, EllipseClipUsesTheWiderBounds)
{
    ImageCanvas c(16, 16);
    c.canvas.setClipEllipse({ 0, 0, 10, 10 });
    c.canvas.setColor(kORed, 255);
    c.canvas.fillRect({ 0, 0, 16, 16 });
    // The ellipse with bounds (-1, -1, 11, 11): the middle of every side of the rectangle is
    // inside, its corners and the pixels beyond its right and bottom are not.
    EXPECT_EQ(c.px(5, 0), kRed);
    EXPECT_EQ(c.px(0, 5), kRed);
    EXPECT_EQ(c.px(9, 5), kRed);
    EXPECT_EQ(c.px(5, 9), kRed);
    EXPECT_EQ(c.px(0, 0), kClear);
    EXPECT_EQ(c.px(9, 9), kClear);
    EXPECT_EQ(c.px(11, 5), kClear);
}

TEST(CanvasClipTest, ClipPersistsUntilResetAndIsTakenWithTheOffset)
{
    ImageCanvas c(20, 20);
    c.canvas.setOffset({ 2, 3 });
    c.canvas.setClipRect({ 0, 0, 4, 4 }); // surface (2, 3) to (6, 7)
    c.canvas.setColor(kORed, 255);
    // With the offset (2, 3) this is surface (0, 0) to (20, 20), the whole image, so only the clip
    // can limit what is painted.
    c.canvas.fillRect({ -2, -3, 18, 17 });
    EXPECT_EQ(c.px(2, 3), kRed);
    EXPECT_EQ(c.px(5, 6), kRed);
    EXPECT_EQ(c.px(6, 6), kClear);
    EXPECT_EQ(c.px(1, 3), kClear);
    c.canvas.resetClip();
    // The same fill again, now reaching pixels that the clip kept clear.
    c.canvas.fillRect({ -2, -3, 18, 17 });
    EXPECT_EQ(c.px(15, 15), kRed);
}

TEST(CanvasClipTest, StateGuardRestoresTheOffsetButNotTheClip)
{
    ImageCanvas c(20, 20);
    c.canvas.setOffset({ 1, 1 });
    {
        OCanvasStateSt guard(&c.canvas);
        c.canvas.setOffset({ 7, 7 });
        c.canvas.setClipRect({ 0, 0, 2, 2 });
    }
    OPoint offset;
    c.canvas.getOffset(offset);
    EXPECT_EQ(offset, (OPoint { 1, 1 }));
    c.canvas.setColor(kORed, 255);
    // Without a clip this fill would reach surface (1, 1) to (19, 19) and colour (2, 2), so that
    // pixel shows whether the clip outlived the guard.
    c.canvas.fillRect({ 0, 0, 18, 18 });
    // Still clipped to surface (7, 7)-(9, 9).
    EXPECT_EQ(c.px(7, 7), kRed);
    EXPECT_EQ(c.px(2, 2), kClear);
}

TEST(CanvasClipTest, ClearRectIsInSurfaceCoordinatesAndDoesNotMark)
{
    ImageCanvas c(10, 10);
    c.paint(kORed);
    c.canvas.setOffset({ 3, 3 });
    // Were the offset applied, surface (3, 3) to (5, 5) would be cleared and (0, 0) would stay
    // red.
    c.canvas.clearRect({ 0, 0, 2, 2 });
    EXPECT_EQ(c.px(0, 0), kClear);
    EXPECT_EQ(c.px(1, 1), kClear);
    EXPECT_EQ(c.px(2, 2), kRed);
    EXPECT_FALSE(c.canvas.isModified());
}

TEST(CanvasMarkTest, WhatMarksAndWhatDoesNot)
{
    ImageCanvas c(10, 10), src(4, 4);
    c.canvas.setStockFont(kOStockFontNormal, kOFontPlain);
    EXPECT_TRUE(c.canvas.isModified());
    // The flag has to be lowered by hand before each check, or the mark left by the previous call
    // would hide a missing one.
    c.canvas.setModified(false);
    c.canvas.setFont("Arial", 10, kOFontBold);
    EXPECT_TRUE(c.canvas.isModified());
    c.canvas.setModified(false);
    // Image operations with no area draw nothing and leave the flag.
    c.canvas.drawCanvas(&src.canvas, { 5, 5, 5, 9 }, {});
    // Here the destination has an area but the source does not: its right edge 1 lies left of its
    // left edge 2. The calls around it have an empty and a reversed destination.
    c.canvas.drawCanvasRect(&src.canvas, { 0, 0, 4, 4 }, { 2, 2, 1, 4 });
    c.canvas.drawCanvasBlended(&src.canvas, { 6, 0, 2, 4 }, {}, 128);
    EXPECT_FALSE(c.canvas.isModified());
    EXPECT_EQ(c.canvas.getTextWidth(""), 0);
    EXPECT_EQ(c.canvas.getFontSize(), 10);
}

TEST(OffscreenCanvasTest, RoundTripThroughAnOffscreenCanvasIsExact)
{
    ImageCanvas window(400, 200);
    window.paint(kOGrey);
    const ORect area { 100, 50, 300, 150 };
    OOffscreenCanvas off(&window.canvas, area);
    // Local (100, 50) is the offscreen bitmap's pixel (0, 0).
    off.setColor(kORed, 255);
    off.fillRect({ 100, 50, 101, 51 });
    auto* offImp = dynamic_cast<OCairoCanvasImp*>(off.getImp());
    ASSERT_NE(offImp, nullptr);
    // The image is read directly below, so pending drawing has to be flushed into it first.
    offImp->getPainter().flush();
    EXPECT_EQ(offImp->getImage()->pixel(0, 0), kRed);
    EXPECT_EQ(offImp->getImage()->pixel(1, 1), kClear);
    // Draw something everywhere, partly transparent, then copy it back to the same place.
    for (int i = 0; i < 10; ++i) {
        off.setColor({ static_cast<uint8_t>(20 * i), 40, static_cast<uint8_t>(255 - 20 * i) }, 255);
        off.fillRect({ 100 + 20 * i, 50 + 5 * i, 120 + 20 * i, 100 + 5 * i });
    }
    offImp->getPainter().flush();
    // The source point is in the offscreen canvas's local coordinates, where its area starts at
    // (100, 50) and not at (0, 0).
    window.canvas.drawCanvas(&off, area, { 100, 50 });
    const qb::draw::Image& src = *offImp->getImage();
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t s = src.pixel(x, y);
            // Transparent source pixels leave the grey untouched.
            const uint32_t expected = (s >> 24) == 0 ? 0xFF808080u : s;
            ASSERT_EQ(window.px(100 + x, 50 + y), expected) << x << "," << y;
        }
    }
    // The pixel just outside the area's corner must keep the grey.
    EXPECT_EQ(window.px(99, 49), 0xFF808080u);
    EXPECT_TRUE(window.canvas.isModified());
}

TEST(OffscreenCanvasTest, OffscreenCanvasesNest)
{
    ImageCanvas window(50, 50);
    OOffscreenCanvas outer(&window.canvas, { 10, 10, 40, 40 });
    // The inner area is given in the outer canvas's local coordinates, which match the window's,
    // so the same numbers serve at all three levels.
    OOffscreenCanvas inner(&outer, { 20, 20, 30, 30 });
    inner.setColor(kORed, 255);
    inner.fillRect({ 20, 20, 30, 30 });
    outer.drawCanvas(&inner, { 20, 20, 30, 30 }, { 20, 20 });
    window.canvas.drawCanvas(&outer, { 10, 10, 40, 40 }, { 10, 10 });
    EXPECT_EQ(window.px(20, 20), kRed);
    EXPECT_EQ(window.px(29, 29), kRed);
    // Just outside the inner area: the outer canvas is transparent there and must not cover the
    // window.
    EXPECT_EQ(window.px(19, 19), kClear);
}

TEST(OffscreenCanvasTest, KeyedCanvasLeavesItsKeyColourOut)
{
    ImageCanvas window(10, 10);
    window.paint(kOWhite);
    OOffscreenCanvas off(&window.canvas, { 0, 0, 10, 10 });
    off.setColor(kOMagenta, 255);
    off.fillRect({ 0, 0, 10, 10 });
    off.setColor(kOBlue, 255);
    off.fillRect({ 0, 0, 5, 10 });
    off.setTransparentColor(kOMagenta);
    window.canvas.drawCanvas(&off, { 0, 0, 10, 10 }, {});
    // Column 2 is blue and gets copied; column 7 holds the key colour, so the white below shows
    // through.
    EXPECT_EQ(window.px(2, 2), 0xFF0000FFu);
    EXPECT_EQ(window.px(7, 2), kWhitePixel);
    // Drawn into again: the key applies to the new content, not a stale copy.
    off.setColor(kOBlue, 255);
    off.fillRect({ 5, 0, 10, 10 });
    window.canvas.drawCanvas(&off, { 0, 0, 10, 10 }, {});
    EXPECT_EQ(window.px(7, 2), 0xFF0000FFu);
}

TEST(OffscreenCanvasTest, CanvasDrawnOntoItselfReadsItsContentBeforeTheCopy)
{
    ImageCanvas c(8, 2);
    c.canvas.setColor(kORed, 255);
    c.canvas.fillRect({ 0, 0, 4, 2 });
    c.canvas.setColor(kOMagenta, 255);
    c.canvas.fillRect({ 4, 0, 8, 2 });
    c.canvas.setTransparentColor(kOMagenta);
    // Columns 2 to 5, two red and two magenta, go to columns 4 to 7. Red lands on 4 and 5, while
    // the magenta is keyed out and leaves 6 and 7 as they were. A copy that read its own output
    // would find column 4 already red and carry that red on to column 6.
    c.canvas.drawCanvas(&c.canvas, { 4, 0, 8, 2 }, { 2, 0 });
    EXPECT_EQ(c.px(4, 0), kRed);
    EXPECT_EQ(c.px(5, 1), kRed);
    EXPECT_EQ(c.px(6, 0), 0xFFFF00FFu);
}

TEST(OnscreenCanvasTest, OnlyImageOperationsReachTheWindow)
{
    qb::draw::OffscreenWindow window(40, 30);
    ImageCanvas src(10, 10);
    src.paint(kORed);
    {
        // The canvas and its implementation end with this block, so the window checks after it
        // would also catch anything passed on at their destruction.
        OCairoOnscreenCanvasImp imp(window);
        OOnscreenCanvas canvas(&imp);
        canvas.setColor(kOGreen, 255);
        canvas.fillRect({ 0, 0, 40, 30 });
        canvas.drawCanvas(&src.canvas, { 5, 5, 15, 15 }, {});
        // The back buffer holds everything; the window only the copied rectangle.
        EXPECT_EQ(imp.backBuffer().pixel(1, 1), 0xFF00FF00u);
        // An onscreen surface is no source.
        ImageCanvas other(10, 10);
        other.canvas.drawCanvas(&canvas, { 0, 0, 10, 10 }, {});
        EXPECT_EQ(other.px(3, 3), kClear);
    }
    // Still opaque black, so the green fill stayed in the back buffer.
    EXPECT_EQ(window.image().pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(window.image().pixel(5, 5), kRed);
    EXPECT_EQ(window.image().pixel(14, 14), kRed);
    // Exactly one rectangle was presented, the destination of the copy, although the fill covered
    // the whole surface.
    ASSERT_EQ(window.presented().size(), 1u);
    EXPECT_EQ(window.presented()[0], (qb::draw::Rect { 5, 5, 15, 15 }));
}

TEST(SaturateTest, NotANumberAndHugeValuesHaveDefinedResults)
{
    // A plain cast of NaN or of a value outside the int range is undefined in C++, so these
    // results have to come from explicit checks.
    EXPECT_EQ(oSaturatingTrunc(std::nan("")), 0);
    EXPECT_EQ(oSaturatingTrunc(1e30), INT32_MAX);
    EXPECT_EQ(oSaturatingTrunc(-1e30), INT32_MIN);
    EXPECT_EQ(oSaturatingTrunc(HUGE_VAL), INT32_MAX);
    // Ordinary values truncate toward zero as a cast does.
    EXPECT_EQ(oSaturatingTrunc(63.0 * 0.999 + 0.5), 63);
    // Rounding down would give -3 here.
    EXPECT_EQ(oSaturatingTrunc(-2.7), -2);
    EXPECT_EQ(oSaturatingCeil(21.1), 22);
}

} // namespace
} // namespace qb::test
