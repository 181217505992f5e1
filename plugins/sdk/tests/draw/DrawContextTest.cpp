// The toolkit's draw contexts, bitmaps and fonts on image surfaces, and the drawing start-up
// holder's generations.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/draw/FrameCode.h"
#include "sdk/draw/ResourceTable.h"
#include "sdk/gui/CBitmap.h"
#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFontDesc.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/GDIPlusGlobals.h"

namespace qb::test {
// Draws through contexts onto small images and compares the resulting pixels, mostly as rows of
// letters. Painting may be pending in the painter, so it is flushed before pixels are read.
// Contexts, frames, bitmaps and fonts are reference counted and released by hand. That matters
// beyond leaks: frames and bitmaps keep the shared drawing start-up alive, and the last test
// requires it to be inactive when it begins, so objects left over from an earlier test would make
// it fail.
const qb::draw::ResourceTable& toolkitResources();
}

namespace Kolvarden {
namespace {

constexpr uint32_t kClear = 0;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Turns the area from (x0, y0) up to but not including (x1, y1) into one string per row. A pixel
// that matches none of the three colours exactly shows as a question mark, so blended edges make a
// comparison fail.
std::vector<std::string> mask(qb::draw::Image& img, int x0, int y0, int x1, int y1)
{
    img.flush();
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
        std::string row;
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = img.pixel(x, y);
            row += p == kClear ? '.' : p == kRed ? 'R' : p == kBlue ? 'B' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// An image with a context drawing on it and neither frame nor window. The context gets the image's
// address, so the image is declared first and the context is released in the destructor body,
// before the image ends.
struct Surface {
    Surface(int w, int h)
        : image(w, h)
        , context(new CDrawContext(nullptr, &image, nullptr))
    {
    }
    ~Surface() { context->release(); }
    std::vector<std::string> rows(int x0, int y0, int x1, int y1)
    {
        // Pushes out what the context's painter still holds. Without it the rows could show the
        // image as it was before the last drawing calls.
        context->painter()->flush();
        return mask(image, x0, y0, x1, y1);
    }
    qb::draw::Image image;
    CDrawContext* context;
};

TEST(DrawContextTest, StartsWithTheDocumentedState)
{
    Surface s(4, 4);
    CDrawContext& c = *s.context;
    EXPECT_EQ(c.getFrameColor(), kWhiteCColor);
    EXPECT_EQ(c.getFillColor(), kBlackCColor);
    EXPECT_EQ(c.getFontColor(), kWhiteCColor);
    EXPECT_EQ(c.getLineWidth(), 1);
    EXPECT_EQ(c.getLineStyle(), kLineSolid);
    EXPECT_EQ(c.getDrawMode(), kCopyMode);
    EXPECT_EQ(c.getFont(), kSystemFont);
    CRect clip;
    // With no frame to take a size from, the clip falls back to 1000 by 1000, whatever the image
    // size. Here the image is only 4 by 4.
    EXPECT_EQ(c.getClipRect(clip), CRect(0, 0, 1000, 1000));
}

// The expected rows cover the whole 8 by 6 surface, so a stray pixel outside the rectangle fails
// the case too.
struct RectCase {
    const char* name;
    CRect rect;
    int32 style;
    std::vector<std::string> expected;
};

class DrawRectTest : public testing::TestWithParam<RectCase> { };

TEST_P(DrawRectTest, DrawsOnTheGrid)
{
    Surface s(8, 6);
    s.context->setFillColor({ 0, 0, 255, 255 });
    s.context->setFrameColor({ 255, 0, 0, 255 });
    s.context->drawRect(GetParam().rect, GetParam().style);
    EXPECT_EQ(s.rows(0, 0, 8, 6), GetParam().expected);
}

// Right and bottom edges are exclusive for both styles. The fill of (1, 1)-(6, 4) covers columns 1
// to 5 and rows 1 to 3, and the outline of (1, 1)-(6, 5) runs along columns 1 and 5 and rows 1 and
// 4. Swapped corners give the same outline, and with both styles the frame lies over the fill.
INSTANTIATE_TEST_SUITE_P(Styles, DrawRectTest,
    testing::Values(RectCase { "Fill", { 1, 1, 6, 4 }, kDrawFilled,
                        { "........", ".BBBBB..", ".BBBBB..", ".BBBBB..", "........", "........" } },
        RectCase { "Outline", { 1, 1, 6, 5 }, kDrawStroked,
            { "........", ".RRRRR..", ".R...R..", ".R...R..", ".RRRRR..", "........" } },
        RectCase { "RightToLeft", { 6, 5, 1, 1 }, kDrawStroked,
            { "........", ".RRRRR..", ".R...R..", ".R...R..", ".RRRRR..", "........" } },
        RectCase { "Both", { 1, 1, 6, 5 }, kDrawFilledAndStroked,
            { "........", ".RRRRR..", ".RBBBR..", ".RBBBR..", ".RRRRR..", "........" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawContextTest, DottedOutlineAlternatesPixels)
{
    Surface s(12, 3);
    s.context->setFrameColor({ 255, 0, 0, 255 });
    s.context->setLineStyle(kLineOnOffDash);
    s.context->drawRect(CRect(0, 0, 12, 3), kDrawStroked);
    // The pattern starts with a drawn pixel at the left corner, so even columns are red and odd
    // ones stay clear.
    EXPECT_EQ(s.rows(0, 0, 12, 1), std::vector<std::string> { "R.R.R.R.R.R." });
}

TEST(DrawContextTest, OffsetAndClipApplyToDrawing)
{
    Surface s(10, 10);
    s.context->setOffset({ 2, 2 });
    s.context->setClipRect(CRect(0, 0, 3, 3)); // device (2, 2)-(5, 5)
    CRect clip;
    // The clip is reported in the same offset coordinates it was set in, not in device pixels.
    EXPECT_EQ(s.context->getClipRect(clip), CRect(0, 0, 3, 3));
    s.context->setFillColor({ 0, 0, 255, 255 });
    // Moved by the offset, this covers device (0, 0)-(10, 10), the whole surface, so only the clip
    // limits what appears.
    s.context->drawRect(CRect(-2, -2, 8, 8), kDrawFilled);
    EXPECT_EQ(s.rows(0, 0, 7, 7),
        (std::vector<std::string> {
            ".......", ".......", "..BBB..", "..BBB..", "..BBB..", ".......", "......." }));
    s.context->setOffset({ 0, 0 });
    s.context->clearClip();
    EXPECT_EQ(s.context->getClipRect(clip), CRect(0, 0, 1000, 1000));
}

TEST(DrawContextTest, ClearClipUsesTheFrameSize)
{
    CFrame* frame = new CFrame(CRect(0, 0, 30, 20), nullptr);
    qb::draw::Image img(40, 40);
    // The frame is 30 by 20 and the image 40 by 40, so the cleared clip shows which of the two
    // sizes is used.
    CDrawContext* c = new CDrawContext(frame, &img, nullptr);
    c->setClipRect(CRect(1, 1, 2, 2));
    c->clearClip();
    CRect clip;
    EXPECT_EQ(c->getClipRect(clip), CRect(0, 0, 30, 20));
    // The context was made with a pointer to the frame, so it goes first.
    c->release();
    frame->release();
}

TEST(DrawContextTest, WindowContextDrawsOnTheWindowImage)
{
    qb::draw::OffscreenWindow window(20, 10, { 300, 200 });
    CDrawContext* c = new CDrawContext(nullptr, nullptr, &window);
    // The window's place on the screen becomes the global offset. Drawing still starts at the
    // window's own (0, 0), as the pixel check below shows.
    EXPECT_EQ(c->globalOffset, (CPoint { 300, 200 }));
    c->setFillColor({ 255, 0, 0, 255 });
    c->drawRect(CRect(0, 0, 2, 2), kDrawFilled);
    c->painter()->flush();
    EXPECT_EQ(window.image().pixel(1, 1), kRed);
    c->release();
}

TEST(DrawContextTest, SetFontKeepsOrMakesDescriptions)
{
    Surface s(1, 1);
    CDrawContext& c = *s.context;
    // Size 0 and style -1 both mean "keep the font's own", so no new description is needed.
    c.setFont(kSystemFont, 0, -1);
    EXPECT_EQ(c.getFont(), kSystemFont);
    // Explicit values that equal the font's own also keep the shared description.
    c.setFont(kSystemFont, 12, 0);
    EXPECT_EQ(c.getFont(), kSystemFont);
    // A size that differs makes a separate description, which takes its name and style from the
    // given font.
    c.setFont(kSystemFont, 14, -1);
    ASSERT_NE(c.getFont(), kSystemFont);
    EXPECT_STREQ(c.getFont()->getName(), "Arial");
    EXPECT_EQ(c.getFont()->getSize(), 14);
    EXPECT_EQ(c.getFont()->getStyle(), 0);
    // The other way round: the size comes from the font and only the style is replaced.
    c.setFont(kNormalFontBig, 0, kBoldFace);
    EXPECT_EQ(c.getFont()->getSize(), 14);
    EXPECT_EQ(c.getFont()->getStyle(), kBoldFace);
}

TEST(FontDescTest, RenamingDropsTheCachedFont)
{
    CFontDesc* font = new CFontDesc("Arial", 10, kItalicFace);
    EXPECT_EQ(font->platformFont().family, "Arial");
    EXPECT_TRUE(font->platformFont().italic);
    // Setting the name it already has leaves the cached font in place. Only a different name drops
    // it, and the next platformFont() call builds the new one.
    font->setName("Arial");
    EXPECT_TRUE(font->hasPlatformFont());
    font->setName("DejaVu Sans");
    EXPECT_FALSE(font->hasPlatformFont());
    EXPECT_EQ(font->platformFont().family, "DejaVu Sans");
    font->release();
}

TEST(BitmapTest, AlphaBlendHalvesTheOpacity)
{
    CBitmap* bitmap = new CBitmap(4, 4);
    COffscreenContext* fill = new COffscreenContext(nullptr, 4, 4);
    // Paint the bitmap red through a context on its own image.
    CDrawContext* onBitmap = new CDrawContext(nullptr, bitmap->getGdiPlusBitmap(), nullptr);
    onBitmap->setFillColor({ 255, 0, 0, 255 });
    onBitmap->drawRect(CRect(0, 0, 4, 4), kDrawFilled);
    onBitmap->release();
    Surface s(8, 8);
    s.context->setFillColor({ 0, 0, 255, 255 });
    s.context->drawRect(CRect(0, 0, 8, 8), kDrawFilled);
    // Opacity 128 of 255 over opaque blue leaves about 255 * 128 / 255 = 128 of red and 255 * 127
    // / 255 = 127 of blue. The tolerance of 1 allows for rounding.
    bitmap->drawAlphaBlend(s.context, CRect(2, 2, 6, 6), CPoint {}, 128);
    s.context->painter()->flush();
    const qb::draw::Color c = s.image.color(3, 3);
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_EQ(c.g, 0);
    EXPECT_NEAR(c.b, 127, 1);
    // Lies outside the destination (2, 2)-(6, 6), so the blue stays untouched.
    EXPECT_EQ(s.image.pixel(1, 1), kBlue);
    fill->release();
    bitmap->release();
}

TEST(BitmapTest, LoadsADataResourceOfTheModule)
{
    EXPECT_EQ(&qb::draw::moduleResources(), &qb::test::toolkitResources());
    CBitmap* bitmap = new CBitmap();
    ASSERT_TRUE(bitmap->loadDataResource(CResourceDescription::byName("tk_strip.png")));
    EXPECT_EQ(bitmap->getWidth(), 8);
    EXPECT_EQ(bitmap->getHeight(), 18);
    Surface s(8, 6);
    // The source starts at row 12, so surface row 4 shows bitmap row 16. With frames of six rows
    // that is 16 / 6 = 2, the third frame.
    bitmap->draw(s.context, CRect(0, 0, 8, 6), CPoint { 0, 12 });
    s.context->painter()->flush();
    // The mask strips the alpha byte, leaving the plain colour that frameCodeIndex takes.
    EXPECT_EQ(qb::draw::frameCodeIndex(s.image.pixel(4, 4) & 0xFFFFFF), 2);
    // The bitmap resource stands in when there is no data resource of that name.
    EXPECT_TRUE(bitmap->loadDataResource(CResourceDescription::byName("TK_FALLBACK.PNG")));
    EXPECT_EQ(bitmap->getWidth(), 5);
    // A failed load does not keep the previous picture: the 5-pixel-wide image is gone and both
    // sizes read 0.
    EXPECT_FALSE(bitmap->loadDataResource(CResourceDescription::byName("missing.png")));
    EXPECT_EQ(bitmap->getWidth(), 0);
    EXPECT_EQ(bitmap->getHeight(), 0);
    EXPECT_FALSE(bitmap->loadDataResource(CResourceDescription::byId(101)));
    // The failed loads have already left the bitmap empty, so there is no image to clear and the
    // answer is false.
    EXPECT_FALSE(bitmap->clearImage());
    bitmap->release();
}

TEST(OffscreenContextTest, CopyFromPutsTheBitmapPartOnTheDestination)
{
    COffscreenContext* off = new COffscreenContext(nullptr, 10, 10);
    CRect clip;
    EXPECT_EQ(off->getClipRect(clip), CRect(0, 0, 10, 10));
    off->setFillColor({ 255, 0, 0, 255 });
    off->drawRect(CRect(5, 5, 10, 10), kDrawFilled);
    Surface s(10, 10);
    // The point picks the source corner. Only the lower right quarter was painted, and its 5 by 5
    // pixels land at the destination's origin.
    off->copyFrom(s.context, CRect(0, 0, 5, 5), CPoint { 5, 5 });
    EXPECT_EQ(s.rows(0, 0, 6, 1), std::vector<std::string> { "RRRRR." });
    off->release();
    COffscreenContext* negative = new COffscreenContext(nullptr, -4, 3);
    // A negative width gives a clip reaching from -4 to 0, with left still below right.
    EXPECT_EQ(negative->getClipRect(clip), CRect(-4, 0, 0, 3));
    negative->release();
}

TEST(DrawingHolderTest, LastFrameAndBitmapEndItAndANewFrameStartsItAgain)
{
    // Start-up state is shared by the whole process, so this holds only if earlier tests have
    // released their frames and bitmaps.
    ASSERT_FALSE(GDIPlusGlobals::isActive());
    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), nullptr);
    const uint32 first = GDIPlusGlobals::generation();
    CBitmap* bitmap = new CBitmap(2, 2);
    // Caches a platform font within this generation, so that its removal can be seen later. It
    // does not begin a new generation.
    kNormalFont->platformFont();
    EXPECT_EQ(GDIPlusGlobals::generation(), first);
    // The bitmap still counts as a user, so neither the start-up nor the cached font ends with the
    // frame.
    frame->release();
    EXPECT_TRUE(GDIPlusGlobals::isActive());
    EXPECT_TRUE(kNormalFont->hasPlatformFont());
    // The last user is gone: the start-up ends and the cached font is dropped with it, although
    // the font description itself lives on.
    bitmap->release();
    EXPECT_FALSE(GDIPlusGlobals::isActive());
    EXPECT_FALSE(kNormalFont->hasPlatformFont());
    frame = new CFrame(CRect(0, 0, 10, 10), nullptr);
    EXPECT_TRUE(GDIPlusGlobals::isActive());
    // Each new start raises the number by one, which lets the second period be told from the
    // first.
    EXPECT_EQ(GDIPlusGlobals::generation(), first + 1);
    frame->release();
    EXPECT_FALSE(GDIPlusGlobals::isActive());
}

} // namespace
} // namespace Kolvarden
