// Bitmaps from the test module's compiled-in images: lookup by name in any case, the key
// colour, blending, scaling without bleeding neighbouring frames, and source rectangles that
// reach past the bitmap.
#include <gtest/gtest.h>

#include <string>

#include "ImageCanvas.h"
#include "gui/platform/OBitmap.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "sdk/draw/FrameCode.h"

namespace qb::test {
const qb::draw::ResourceTable& testModuleResources();
}

namespace qb::test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

int frameAt(ImageCanvas& c, int x, int y)
{
    const uint32_t p = c.px(x, y);
    return (p >> 24) == 0xFF ? qb::draw::frameCodeIndex(p & 0xFFFFFF) : -1;
}

std::unique_ptr<OBitmap> load(const char* name)
{
    return std::make_unique<OBitmap>(new OCairoBitmapImp(nullptr, name));
}

struct NameCase {
    const char* requested;
};

class BitmapNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(BitmapNameTest, FindsTheStoredNameInAnyCaseAndDraws)
{
    auto bitmap = load(GetParam().requested);
    EXPECT_STREQ(bitmap->getName(), GetParam().requested);
    ASSERT_EQ(bitmap->getWidth(), 40u);
    ASSERT_EQ(bitmap->getHeight(), 30u);
    ImageCanvas c(50, 40);
    c.canvas.drawBitmap(bitmap.get(), { 5, 5, 45, 35 }, {});
    EXPECT_EQ(frameAt(c, 5, 5), 0);
    EXPECT_EQ(frameAt(c, 44, 34), 0);
    EXPECT_EQ(c.px(4, 4), kClear);
}

INSTANTIATE_TEST_SUITE_P(Names, BitmapNameTest,
    testing::Values(NameCase { "tqbl_bak.png" }, NameCase { "TQBL_BAK.PNG" }, NameCase { "Tqbl_Bak.Png" }));

TEST(BitmapTest, ModuleTableHoldsTheGeneratedImages)
{
    const qb::draw::ResourceTable& own = qb::draw::moduleResources();
    EXPECT_EQ(&own, &testModuleResources());
    ASSERT_NE(own.find("png", "test_knob.png"), nullptr);
    EXPECT_EQ(own.find("DATA", "TQBL_BAK.PNG"), nullptr);
    // A real control strip decodes at its manifest size.
    auto knob = load("test_knob.png");
    EXPECT_EQ(knob->getWidth(), 32u);
    EXPECT_EQ(knob->getHeight(), 32u * 16);
}

TEST(BitmapTest, MissingNameGivesAnEmptyBitmapThatDrawsNothing)
{
    auto bitmap = load("no_such.png");
    EXPECT_EQ(bitmap->getWidth(), 0u);
    EXPECT_EQ(bitmap->getHeight(), 0u);
    ImageCanvas c(10, 10);
    c.canvas.drawBitmap(bitmap.get(), { 0, 0, 10, 10 }, {});
    EXPECT_EQ(c.px(5, 5), kClear);
}

TEST(BitmapTest, LongNamesAreKeptToTheirFirst255Bytes)
{
    const std::string name(300, 'a');
    auto bitmap = load(name.c_str());
    EXPECT_EQ(std::string(bitmap->getName()), name.substr(0, 255));
}

TEST(BitmapTest, KeyColourDefaultsToMagentaAndOff)
{
    auto bitmap = load("TEST_STRIP.png");
    OColor key;
    bitmap->getTransparentColor(key);
    EXPECT_EQ(key, kOMagenta);
    EXPECT_FALSE(bitmap->hasTransparentColor());
    bitmap->setTransparentColor(kOMagenta);
    EXPECT_TRUE(bitmap->hasTransparentColor());
    bitmap->setTransparent(false);
    EXPECT_FALSE(bitmap->hasTransparentColor());
    bitmap->getTransparentColor(key);
    EXPECT_EQ(key, kOMagenta);
}

TEST(BitmapTest, KeyedDrawingDropsMagentaUntilTheKeyIsOff)
{
    auto strip = load("TEST_STRIP.png"); // 12 x 9 frames, magenta 4 x 3 in the middle
    ImageCanvas c(12, 9);
    c.paint(kOWhite);
    strip->setTransparentColor(kOMagenta);
    c.canvas.drawBitmap(strip.get(), { 0, 0, 12, 9 }, { 0, 9 * 2 });
    EXPECT_EQ(frameAt(c, 0, 0), 2);
    EXPECT_EQ(c.px(5, 4), kWhite);
    strip->setTransparent(false);
    c.canvas.drawBitmap(strip.get(), { 0, 0, 12, 9 }, { 0, 9 * 2 });
    EXPECT_EQ(c.px(5, 4), 0xFFFF00FFu);
}

TEST(BitmapTest, BlendedDrawingScalesTheOpacity)
{
    auto strip = load("TEST_STRIP.png");
    ImageCanvas c(12, 9);
    c.paint(kOWhite);
    c.canvas.drawBitmapBlended(strip.get(), { 0, 0, 12, 9 }, { 0, 0 }, 128);
    // Frame 0 is (0x40, 0x00, 0x00) over white at 128/255.
    const qb::draw::Color got = c.image().color(0, 0);
    EXPECT_NEAR(got.r, (0x40 * 128 + 255 * 127) / 255, 1);
    EXPECT_NEAR(got.g, 127, 1);
    EXPECT_NEAR(got.b, 127, 1);
    EXPECT_EQ(got.a, 255);
}

struct ScaleCase {
    const char* name;
    ORect dst;
};

class BitmapScaleTest : public testing::TestWithParam<ScaleCase> { };

TEST_P(BitmapScaleTest, ScaledFrameNeverShowsItsNeighbours)
{
    auto tall = load("TEST_TALL.png"); // 6 x 4 frames, 40 of them
    const ORect dst = GetParam().dst;
    ImageCanvas c(dst.right + 2, dst.bottom + 2);
    for (int frame : { 0, 17, 39 }) {
        c.canvas.drawBitmapRect(tall.get(), dst, { 0, 4 * frame, 6, 4 * frame + 4 });
        for (int y = dst.top; y < dst.bottom; ++y)
            for (int x = dst.left; x < dst.right; ++x)
                ASSERT_EQ(frameAt(c, x, y), frame)
                    << GetParam().name << " frame " << frame << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BitmapScaleTest,
    testing::Values(ScaleCase { "up3x", { 1, 1, 19, 13 } }, ScaleCase { "upOdd", { 0, 0, 13, 11 } },
        ScaleCase { "down", { 2, 2, 5, 4 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, SourcePartsOutsideTheBitmapAreLeftOut)
{
    auto strip = load("TEST_STRIP.png"); // 12 x 72
    ImageCanvas c(30, 30);
    // Reaching past the right and the bottom: only what exists is copied, at its own place.
    c.canvas.drawBitmap(strip.get(), { 0, 0, 20, 20 }, { 6, 70 });
    EXPECT_EQ(frameAt(c, 0, 0), 7);
    EXPECT_EQ(frameAt(c, 5, 1), 7);
    EXPECT_EQ(c.px(6, 0), kClear);
    EXPECT_EQ(c.px(0, 2), kClear);
    // Before the start (a frame index of -1): nothing read before the first row.
    c.canvas.drawBitmap(strip.get(), { 10, 10, 22, 19 }, { 0, -9 });
    EXPECT_EQ(c.px(12, 12), kClear);
    // Scaled, with half the source outside: the inside half lands on its share.
    c.canvas.drawBitmapRect(strip.get(), { 0, 20, 24, 29 }, { 6, 0, 18, 9 });
    EXPECT_EQ(frameAt(c, 2, 21), 0);
    EXPECT_EQ(c.px(20, 21), kClear);
}

} // namespace
} // namespace qb::test
