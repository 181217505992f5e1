// The generator's image kinds: sizes and frame layout, what changes from frame to frame,
// frame codes, option errors, and that drawing is repeatable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Drawers.h"
#include "sdk/draw/FrameCode.h"

namespace qb::resgen {
namespace {

qb::draw::Image draw(const std::string& line)
{
    std::string error;
    const auto m = parseManifest(line, error);
    EXPECT_TRUE(m) << error;
    auto image = drawEntry(m->entries.at(0), error);
    EXPECT_TRUE(image) << error;
    return image ? std::move(*image) : qb::draw::Image();
}

std::string drawError(const std::string& line)
{
    std::string error;
    const auto m = parseManifest(line, error);
    EXPECT_TRUE(m) << error;
    EXPECT_FALSE(drawEntry(m->entries.at(0), error));
    return error;
}

bool framesEqual(const qb::draw::Image& img, int h, int a, int b)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, a * h + y) != img.pixel(x, b * h + y))
                return false;
    return true;
}

struct SizeCase {
    const char* line;
    int width, height;
};

class DrawerSizeTest : public testing::TestWithParam<SizeCase> { };

TEST_P(DrawerSizeTest, StacksFramesVertically)
{
    const qb::draw::Image img = draw(GetParam().line);
    EXPECT_EQ(img.width(), GetParam().width);
    EXPECT_EQ(img.height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrawerSizeTest,
    testing::Values(SizeCase { "knob K.png size=40x36 frames=31", 40, 36 * 31 },
        SizeCase { "fader-cap C.png size=24x40", 24, 40 },
        SizeCase { "fader-track T.png size=30x200", 30, 200 },
        SizeCase { "slider S.png size=30x120 frames=5", 30, 600 },
        SizeCase { "button B.png size=50x22 frames=4 label=MUTE", 50, 88 },
        SizeCase { "led L.png size=9x9 frames=2", 9, 18 },
        SizeCase { "meter M.png size=10x120 frames=20", 10, 2400 },
        SizeCase { "panel P.png size=300x120 title=\"QB318 TEST\"", 300, 120 },
        SizeCase { "panel P.png size=300x120 captions=\"10,20,High-pass filter;10,60,Loopback\"", 300, 120 },
        SizeCase { "glyphs G.png size=8x12 chars=0123456789", 8, 120 },
        SizeCase { "asciifont A.png size=7x11", 7 * 16, 11 * 16 },
        SizeCase { "framecode F.png size=6x4 frames=3", 6, 12 },
        SizeCase { "strip-button B.png size=20x24 rows=3 label=M", 20, 72 },
        SizeCase { "strip-button B.png size=19x20 rows=4 mode=push glyph=close", 19, 80 },
        SizeCase { "led-bar L.png size=10x64 segments=29 over=5", 10, 64 },
        SizeCase { "console C.png size=120x200 faders=\"40,10,l\" marks=\"127,+6;0,~\" meters=\"10,10,l\" "
                   "meter-marks=\"29,0\" labels=\"60,180,PAN\" tags=\"60,190,48V\" leds=\"90,90,9\"",
            120, 200 },
        SizeCase { "list-row R.png size=189x15 bands=3", 189, 45 },
        SizeCase { "scroll-arrow A.png size=13x13 direction=down", 13, 26 },
        SizeCase { "scroll-part P.png size=13x7 part=grip", 13, 7 },
        SizeCase { "title-band T.png size=5x27 part=left", 5, 27 },
        SizeCase { "icon I.png size=41x40 frames=2 glyph=headphones", 41, 80 },
        SizeCase { "panel P.png size=80x40 wells=\"10,10,20,9;40,10,20,9\"", 80, 40 },
        SizeCase { "perspective-grid G.png size=200x150 spans=\"0.5,2,10\" origin=20,120 width=100 height=40 "
                   "depth=30",
            200, 450 },
        SizeCase { "text-strip T.png size=50x15 texts=\"500ms|1s|2s\"", 50, 45 },
        SizeCase { "value-tag V.png size=44x30 frames=3 label=HPF box=4,10,40,19 pin=3,28", 44, 90 },
        SizeCase { "button B.png size=17x15 frames=2 label=- variant-key=color "
                   "variant-values=\"#ff0000|#00ff00|#0000ff\"",
            17, 90 },
        SizeCase { "plate P.png size=30x20 frames=3 color=#303030 finish=brushed "
                   "ops=\"box,2,2,26,16,raised,#404040\"",
            30, 60 },
        SizeCase { "pixel-glyphs G.png size=5x11 chars=\"0123456789 .,=/F-+kIN\"", 5, 231 },
        SizeCase { "faceplate F.png size=300x120 brand=Heritage model=LEAD scales=\"100,70\"", 300, 120 }));

TEST(DrawerTest, KnobPointerMovesAndTheFirstFrameIsTheStart)
{
    const qb::draw::Image img = draw("knob K.png size=32x32 frames=3 start=-90 end=90 ticks=0");
    EXPECT_FALSE(framesEqual(img, 32, 0, 1));
    EXPECT_FALSE(framesEqual(img, 32, 1, 2));
    // At -90 degrees the pointer points left: the left of the centre is lit, the right not.
    const qb::draw::Color left = img.color(7, 16), right = img.color(25, 16);
    EXPECT_GT(left.r + left.g + left.b, right.r + right.g + right.b + 200);
}

TEST(DrawerTest, KnobTurnsAboutTheGivenCentre)
{
    // Off-centre: the body covers (12, 12) and leaves the frame's middle and far corner bare.
    const qb::draw::Image img = draw("knob K.png size=60x60 centre=12,12 radius=10 ticks=0");
    EXPECT_GT(img.color(12, 12).a, 200);
    EXPECT_EQ(img.color(40, 40).a, 0);
}

// Dark ink on a light plate: the scale's marks and numbers and a label darken the plate where
// they are printed, and nothing is printed where none is named.
TEST(DrawerTest, FaceplatePrintsScalesAndLabelsInInkOnThePlate)
{
    const qb::draw::Image img = draw("faceplate F.png size=200x120 plate=#d0c090 ink=#000000 "
                                     "plate-rect=10,10,180,100 scales=\"60,60\" labels=\"150,40,GAIN\"");
    const auto darkest = [&](int x0, int y0, int x1, int y1) {
        int least = 255 * 3;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const qb::draw::Color c = img.color(x, y);
                least = std::min(least, c.r + c.g + c.b);
            }
        return least;
    };
    // The top of the scale (number 5 at 30 px above the centre) and the label.
    EXPECT_LT(darkest(55, 25, 65, 36), 200);
    EXPECT_LT(darkest(135, 34, 165, 46), 200);
    // Bare plate between them.
    EXPECT_GT(darkest(100, 80, 120, 100), 400);
    // Off the plate the covering is dark.
    EXPECT_LT(darkest(0, 0, 5, 5), 150);
}

TEST(DrawerTest, MeterLightsMoreSegmentsFrameByFrame)
{
    const qb::draw::Image img = draw("meter M.png size=8x40 frames=5 segments=4");
    // The top segment is lit only in the last frame, the bottom one from the second on.
    const auto lit = [&](int frame, int y) { return img.color(4, frame * 40 + y).g > 150; };
    EXPECT_FALSE(lit(0, 35));
    EXPECT_TRUE(lit(1, 35));
    EXPECT_FALSE(lit(3, 4));
    EXPECT_TRUE(lit(4, 4));
}

TEST(DrawerTest, MeterFromTheEndInDescendingOrderLightsFromTheTopFirstFrameFull)
{
    const qb::draw::Image img = draw("meter M.png size=8x40 frames=5 segments=4 from=end order=descending");
    const auto lit = [&](int frame, int y) { return img.color(4, frame * 40 + y).g > 150; };
    // Frame 0 is full, the last frame dark; the top segment goes out last.
    EXPECT_TRUE(lit(0, 35));
    EXPECT_TRUE(lit(3, 4));
    EXPECT_FALSE(lit(3, 35));
    EXPECT_FALSE(lit(4, 4));
}

// A plate that places earlier images: lookups by name answer this strip of two 4 x 4 frames,
// red then blue.
TEST(DrawerTest, PlateImagesTakeTheirStripsFramesAndCrops)
{
    qb::draw::Image strip(4, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            strip.setPixel(x, y, y < 4 ? 0xFFFF0000u : 0xFF0000FFu);
    strip.markDirty();
    const EarlierImages earlier = [&](const std::string& name) {
        return name == "S.png" ? EarlierImage { &strip, 4 } : EarlierImage {};
    };
    std::string error;
    const auto m = parseManifest(
        "plate P.png size=12x4 frames=2 ops=\"image,S.png,0,0;image,S.png,4,0,1;crop,S.png,8,0,0,4,4,4\"",
        error);
    ASSERT_TRUE(m) << error;
    const auto img = drawEntry(m->entries.at(0), earlier, error);
    ASSERT_TRUE(img) << error;
    // Frame 0 takes frame 0 of the strip, frame 1 frame 1; a fixed frame and a crop stay.
    EXPECT_EQ(img->pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(1, 5), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(5, 1), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(9, 1), 0xFF0000FFu);
    const auto missing = parseManifest("plate P.png size=4x4 ops=\"image,T.png,0,0\"", error);
    EXPECT_FALSE(drawEntry(missing->entries.at(0), earlier, error));
    EXPECT_EQ(error, "line 1 (P.png): image: no image \"T.png\" drawn before");
}

TEST(DrawerTest, PlateGreysASectionAndDrawsText)
{
    const qb::draw::Image img = draw("plate P.png size=40x20 color=#c02020 "
                                     "ops=\"grey,20,0,20,20,0.5;text,2,10,9,l,white,AB\"");
    const qb::draw::Color left = img.color(18, 2), grey = img.color(30, 2);
    EXPECT_GT(left.r, left.g + 80);
    EXPECT_LT(std::abs(int(grey.r) - int(grey.g)), 8) << "the colour is drained";
    EXPECT_LT(grey.r, left.r);
    int bright = 0;
    for (int y = 5; y < 15; ++y)
        for (int x = 2; x < 14; ++x)
            bright += img.color(x, y).g > 200 ? 1 : 0;
    EXPECT_GT(bright, 5) << "the white letters";
}

TEST(DrawerTest, PixelGlyphsAreCrispDots)
{
    const qb::draw::Image img = draw("pixel-glyphs G.png size=5x11 chars=1- color=#ffffff");
    // "1": the stem in the third column, rows 2..8 of the cell; the fifth column is space;
    // every pixel fully on or off.
    for (int y = 2; y <= 8; ++y)
        EXPECT_EQ(img.pixel(2, y), 0xFFFFFFFFu) << y;
    for (int y = 0; y < img.height(); ++y) {
        EXPECT_EQ(img.pixel(4, y) >> 24, 0u) << y;
        for (int x = 0; x < 5; ++x) {
            const uint32_t a = img.pixel(x, y) >> 24;
            EXPECT_TRUE(a == 0 || a == 255) << x << "," << y;
        }
    }
    // "-": one row across the middle.
    EXPECT_EQ(img.pixel(0, 11 + 5), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(0, 11 + 4) >> 24, 0u);
}

TEST(DrawerTest, PixelGlyphMHasThreeStemsAndNeedsAWideCell)
{
    const qb::draw::Image img = draw("pixel-glyphs G.png size=6x9 chars=m color=#ffffff");
    // Row 5 of the cell (dot row 4): stems in columns 0, 2 and 4, gaps between, space after.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(img.pixel(x, 5) >> 24, x % 2 == 0 && x < 5 ? 255u : 0u) << x;
    EXPECT_NE(drawError("pixel-glyphs G.png size=5x11 chars=m").find("six dots wide"), std::string::npos);
}

TEST(DrawerTest, ButtonFramesUnlitThenLit)
{
    const qb::draw::Image img = draw("button B.png size=40x20 frames=2 color=#ff0000");
    EXPECT_FALSE(framesEqual(img, 20, 0, 1));
    // The lamp bar sits in the upper part of each frame and is red only when lit.
    const qb::draw::Color off = img.color(20, 4), on = img.color(20, 24);
    EXPECT_GT(on.r, off.r + 100);
}

// Mean brightness of one frame, weighted by coverage.
double brightness(const qb::draw::Image& img, int h, int frame)
{
    double sum = 0;
    for (int y = frame * h; y < (frame + 1) * h; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const qb::draw::Color c = img.color(x, y);
            sum += (c.r + c.g + c.b) * c.a / 255.0;
        }
    return sum / (img.width() * h);
}

TEST(DrawerTest, StripButtonRowsAreOffOnPressedAndDisabled)
{
    const qb::draw::Image toggle = draw("strip-button B.png size=24x20 rows=4 glyph=phase color=#20a0ff");
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_FALSE(framesEqual(toggle, 20, a, b)) << a << " " << b;
    // On glows in the lamp colour; pressed is darker than off; disabled is fainter still.
    EXPECT_GT(toggle.color(12, 20 + 10).b, toggle.color(12, 10).b + 80);
    EXPECT_LT(brightness(toggle, 20, 2), brightness(toggle, 20, 0));
    EXPECT_LT(brightness(toggle, 20, 3), brightness(toggle, 20, 0));
    // A push button never lights: row 1 (not used) looks like row 0.
    const qb::draw::Image push = draw("strip-button P.png size=24x20 rows=4 mode=push glyph=close");
    EXPECT_TRUE(framesEqual(push, 20, 0, 1));
}

TEST(DrawerTest, LedBarLightsOneRowPerSegmentFromTheBottomAndTheOverLampOnTop)
{
    const int h = 30, segments = 12, over = 5;
    const qb::draw::Image img = draw("led-bar L.png size=8x30 segments=12 over=5 background=#000000");
    const auto lit = [&](int y) {
        const qb::draw::Color c = img.color(4, y);
        return c.r + c.g + c.b > 200;
    };
    for (int k = 1; k <= segments; ++k) {
        EXPECT_TRUE(lit(h - 2 * k + 1)) << "segment " << k;
        EXPECT_FALSE(lit(h - 2 * k)) << "gap above segment " << k;
    }
    EXPECT_TRUE(lit(0));
    EXPECT_TRUE(lit(over - 2));
    EXPECT_EQ(drawError("led-bar L.png size=8x20 segments=12 over=5"),
        "line 1 (L.png): height must hold 2 x segments - 1 + over rows");
}

TEST(DrawerTest, FrameCodesEncodeTheFrameIndexAndKeyholesAreExactMagenta)
{
    const qb::draw::Image img = draw("framecode F.png size=9x6 frames=300 keyhole=1");
    for (int frame : { 0, 1, 255, 256, 299 }) {
        EXPECT_EQ(qb::draw::frameCodeIndex(img.pixel(0, frame * 6) & 0xFFFFFF), frame);
        EXPECT_EQ(img.pixel(4, frame * 6 + 3), 0xFFFF00FFu);
    }
}

TEST(DrawerTest, ArtOnTheKeyColourHasHardEdges)
{
    const qb::draw::Image img = draw("knob K.png size=24x24 frames=4 background=magenta");
    int magenta = 0, art = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t p = img.pixel(x, y);
            ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
            (p == 0xFFFF00FFu ? magenta : art)++;
        }
    }
    EXPECT_GT(magenta, 100);
    EXPECT_GT(art, 1000);
}

// A variant per value, stacked: the same picture with that option, in order.
TEST(DrawerTest, VariantsStackThePictureOncePerValue)
{
    const qb::draw::Image all
        = draw("led L.png size=8x8 frames=2 variant-key=color variant-values=\"#ff0000|#00ff00\"");
    const qb::draw::Image red = draw("led L.png size=8x8 frames=2 color=#ff0000");
    const qb::draw::Image green = draw("led L.png size=8x8 frames=2 color=#00ff00");
    ASSERT_EQ(all.height(), 32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(all.pixel(x, y), red.pixel(x, y));
            ASSERT_EQ(all.pixel(x, 16 + y), green.pixel(x, y));
        }
    }
}

// The grid's frames differ only by their time labels; a tag's selected frame is not its
// normal one and its inactive one is dimmer.
TEST(DrawerTest, GridFramesAndTagFramesDiffer)
{
    const qb::draw::Image grid = draw(
        "perspective-grid G.png size=200x150 spans=\"1,2\" origin=20,120 width=100 height=40 depth=30");
    EXPECT_FALSE(framesEqual(grid, 150, 0, 1));
    const qb::draw::Image tag = draw("value-tag V.png size=60x11 frames=3 label=DECAY box=40,0,56,9 pin=3,1");
    EXPECT_FALSE(framesEqual(tag, 11, 0, 1));
    EXPECT_FALSE(framesEqual(tag, 11, 0, 2));
}

TEST(DrawerTest, DrawingIsRepeatable)
{
    const std::string line = "panel P.png size=200x80 title=\"Repeat\" subtitle=\"twice\"";
    EXPECT_EQ(draw(line).encodePng(), draw(line).encodePng());
}

struct ErrorCase {
    const char* line;
    const char* error;
};

class DrawerErrorTest : public testing::TestWithParam<ErrorCase> { };

TEST_P(DrawerErrorTest, NamesTheProblem)
{
    EXPECT_EQ(drawError(GetParam().line), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Options, DrawerErrorTest,
    testing::Values(ErrorCase { "dial D.png size=4x4", "line 1 (D.png): unknown kind \"dial\"" },
        ErrorCase { "knob K.png frames=2", "line 1 (K.png): size=WxH is required" },
        ErrorCase { "knob K.png size=0x4", "line 1 (K.png): size must be a whole number in [1, 4096]" },
        ErrorCase { "knob K.png size=4x4 colour=#fff", "line 1 (K.png): unknown option \"colour\" for knob" },
        ErrorCase { "led L.png size=4x4 color=red",
            "line 1 (L.png): color must be #RRGGBB, #RRGGBBAA, magenta, black, white or none" },
        ErrorCase { "plate P.png size=4x4 ops=\"star,1,1\"", "line 1 (P.png): unknown operation \"star\"" },
        ErrorCase { "plate P.png size=4x4 ops=\"fill,0,0,4\"", "line 1 (P.png): fill: 5 fields expected" },
        ErrorCase { "plate P.png size=4x4 ops=\"box,0,0,4,4,flat,black\"",
            "line 1 (P.png): box: style must be raised, sunk or groove" },
        ErrorCase { "pixel-glyphs G.png size=5x7 chars=Q", "line 1 (G.png): no dot glyph for \"Q\"" },
        ErrorCase { "framecode F.png size=4096x4096 frames=8",
            "line 1 (F.png): image too large (more than 64 Mpixel)" },
        ErrorCase {
            "glyphs G.png size=8x8 chars=\"a\x01\"", "line 1 (G.png): chars must be printable ASCII" },
        ErrorCase { "strip-button B.png size=8x8 glyph=star", "line 1 (B.png): unknown glyph \"star\"" },
        ErrorCase {
            "strip-button B.png size=8x8 rows=2", "line 1 (B.png): rows must be a whole number in [3, 4]" },
        ErrorCase { "strip-button B.png size=8x8 mode=latch", "line 1 (B.png): mode must be toggle or push" },
        ErrorCase { "panel P.png size=8x8 captions=\"10,Loopback\"",
            "line 1 (P.png): captions items must be x,y,text: 10,Loopback" },
        ErrorCase { "console C.png size=8x8 faders=\"1,1,l\" marks=\"4,-3dB\" fader-size=4x8 cap=2",
            "line 1 (C.png): no scale figure for 'd' in -3dB" },
        ErrorCase { "console C.png size=8x8 meter-marks=\"30,0\"",
            "line 1 (C.png): meter-marks: segment 30 is not on the meter" },
        ErrorCase {
            "console C.png size=8x8 plates=\"1,x,2,2\"", "line 1 (C.png): plates: not a number: \"x\"" },
        ErrorCase { "panel P.png size=8x8 wells=\"1,2,3\"", "line 1 (P.png): well must be x,y,w,h: 1,2,3" },
        ErrorCase { "value-tag V.png size=8x8 box=1,2", "line 1 (V.png): box must be 4 numbers" },
        ErrorCase { "led L.png size=8x8 variant-key=color",
            "line 1 (L.png): variant-key and variant-values go together" },
        ErrorCase { "perspective-grid G.png size=8x8 spans=\"1,0\"",
            "line 1 (G.png): spans must be positive seconds" },
        ErrorCase {
            "faceplate F.png size=8x8 scales=\"10,x\"", "line 1 (F.png): scales: not a number: \"x\"" },
        ErrorCase { "faceplate F.png size=8x8 switches=\"1,2,3,A|B\"",
            "line 1 (F.png): switches items must be cx,cy,start,end,NAME|NAME...: 1,2,3,A|B" },
        ErrorCase { "knob K.png size=8x8 centre=4", "line 1 (K.png): centre must be x,y" }));

} // namespace
} // namespace qb::resgen
