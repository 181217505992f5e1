// Text placement with "Arial" (drawn as Liberation Sans): the ink of a capital H lands where
// the alignment formulas put its box, for each alignment.
#include <gtest/gtest.h>

#include <cmath>

#include "ImageCanvas.h"
#include "sdk/draw/TextEngine.h"

namespace qb::test {
namespace {

// Liberation Sans design units per em and the values the formulas rest on.
constexpr double kEm = 2048, kAscent = 1854, kDescent = 434, kCapHeight = 1409, kAdvanceH = 1479;
constexpr float kSize = 20;

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right, bottom exclusive
    double centreX() const { return (left + right) / 2.0; }
};

Ink inkOf(ImageCanvas& c)
{
    Ink ink;
    const qb::draw::Image& img = c.image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) >> 24) >= 128) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

TEST(TextMetricsTest, ArialIsDrawnWithLiberationSansMetrics)
{
    qb::draw::FontSpec arial;
    arial.sizePx = kSize;
    const qb::draw::FontMetrics m = qb::draw::TextEngine::forThisThread().metrics(arial);
    EXPECT_NEAR(m.ascent, kAscent / kEm * kSize, 0.02);
    EXPECT_NEAR(m.descent, kDescent / kEm * kSize, 0.02);
    ImageCanvas c(10, 10);
    c.canvas.setFont("Arial", static_cast<int32_t>(kSize), kOFontPlain);
    // Advance plus a padding of a sixth of the size on each side, rounded up.
    EXPECT_EQ(
        c.canvas.getTextWidth("H"), static_cast<int32_t>(std::ceil(kAdvanceH / kEm * kSize + kSize / 3)));
}

struct PlacementCase {
    const char* name;
    OTextAlign align;
};

class TextPlacementTest : public testing::TestWithParam<PlacementCase> { };

TEST_P(TextPlacementTest, InkFollowsTheFormulas)
{
    const ORect r { 40, 30, 200, 90 };
    ImageCanvas c(240, 120);
    c.canvas.setColor(kOWhite, 255);
    c.canvas.setFont("Arial", static_cast<int32_t>(kSize), kOFontPlain);
    c.canvas.drawText("H", r, GetParam().align);
    const Ink ink = inkOf(c);
    ASSERT_GT(ink.right, ink.left) << "nothing drawn";

    const double ascent = kAscent / kEm * kSize, descent = kDescent / kEm * kSize;
    const double advance = kAdvanceH / kEm * kSize, pad = kSize / 6.0;
    const double w = std::ceil(advance + 2 * pad);
    const double yTop = r.top - (ascent + 0.5) - (descent + 0.5) + kSize;
    const double yBottom = r.bottom - kSize;
    const double yMiddle = (yTop + yBottom) / 2;
    const OTextAlign a = GetParam().align;
    // The box's left edge, and where the glyph starts inside it.
    double x = (r.left + (r.right - w)) / 2, glyph = pad;
    if (a & kOAlignLeft) {
        x = r.left;
    } else if (a & kOAlignCentre) {
        glyph = (w - advance) / 2;
    } else if (a & kOAlignRight) {
        x = r.right - w;
        glyph = w - pad - advance;
    }
    const double y = (a & kOAlignTop) ? yTop : (a & kOAlignBottom) ? yBottom : yMiddle;
    const double baseline = y + ascent;

    // H is symmetric in its advance; its ink sits on the baseline and reaches the cap height.
    EXPECT_NEAR(ink.centreX(), x + glyph + advance / 2, 1.0);
    EXPECT_NEAR(ink.bottom, baseline, 1.0);
    EXPECT_NEAR(ink.top, baseline - kCapHeight / kEm * kSize, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextPlacementTest,
    testing::Values(PlacementCase { "LeftTop", kOAlignLeft | kOAlignTop },
        PlacementCase { "CentreMiddle", kOAlignCentre | kOAlignMiddle }, PlacementCase { "NoFlags", 0 },
        PlacementCase { "RightBottom", kOAlignRight | kOAlignBottom },
        PlacementCase { "LeftMiddle", kOAlignLeft | kOAlignMiddle }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextPlacementTest, TextIsClippedToItsOwnRectangleOnly)
{
    ImageCanvas c(120, 40);
    c.canvas.setClipRect({ 0, 0, 5, 5 });
    c.canvas.setColor(kOWhite, 255);
    c.canvas.setFont("Arial", 40, kOFontPlain);
    // The rectangle's right edge cuts through the middle of the M.
    c.canvas.drawText("M", { 10, 0, 35, 40 }, kOAlignLeft | kOAlignTop);
    const Ink ink = inkOf(c);
    // Drawn although outside the clip, and cut at the text rectangle's right edge.
    EXPECT_GE(ink.left, 10);
    EXPECT_EQ(ink.right, 35);
}

} // namespace
} // namespace qb::test
