// Painters against the recording canvas: what each kind draws, from which bitmap area, for
// the active and the inactive record; frame limits; bitmap-font glyph choice and alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/platform/OCanvas.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"
#include "gui/widgets/ODrawFont.h"
#include "gui/widgets/ODrawKnob.h"
#include "gui/widgets/ODrawText.h"

namespace qb::test {
namespace {

using Log = std::vector<std::string>;

// The shared setup: canvas draws into rec, whose text log the tests compare, so rec has to be
// declared before canvas. The destination is 12 by 9 and each bitmap 12 by 90, so a strip holds
// ten frames of exactly the destination's size.
struct PainterFixture : ::testing::Test {
    RecordingCanvasImp rec;
    OOnscreenCanvas canvas { &rec };
    OBitmap strip { new NamedBitmapImp("STRIP.PNG", 12, 90) };
    OBitmap other { new NamedBitmapImp("OTHER.PNG", 12, 90) };
    const ORect at { 10, 20, 22, 29 };
};

// Both records of each painter start with nothing selected. The canvas must stay unmodified as
// well, which also rules out stray colour or font calls.
TEST_F(PainterFixture, FreshPaintersDrawNothing)
{
    ODrawBack back;
    ODrawText text;
    ODrawKnob knob;
    ODrawFont font;
    ODrawAsciiFont ascii;
    ODrawAnim anim;
    back.drawBack(canvas, 0, at);
    back.drawInactiveBack(canvas, 0, at);
    text.drawText(canvas, 0, at, "x");
    text.drawInactiveText(canvas, 0, at, "x");
    knob.drawKnob(canvas, 0, at);
    knob.drawInactiveKnob(canvas, 0, at);
    font.drawText(canvas, 0, at, "x");
    font.drawInactiveText(canvas, 0, at, "x");
    ascii.drawText(canvas, 0, at, "x");
    ascii.drawInactiveText(canvas, 0, at, "x");
    anim.drawFrame(canvas, 0, at, 1);
    anim.drawInactiveFrame(canvas, 0, at, 1);
    EXPECT_TRUE(rec.log().empty());
    EXPECT_FALSE(canvas.isModified());
}

// The colour and bitmap fields are kept side by side, and the setters or select calls only change
// which kind is drawn. After setColor, selectBitmap brings back the same bitmap with its source
// point 10,20 without setting either again.
TEST_F(PainterFixture, BackgroundKindsAndSelectingKeepsTheOtherFields)
{
    ODrawBack back;
    back.setBitmap(&strip, { 10, 20 });
    back.drawBack(canvas, 0, at);
    back.setColor(kORed);
    back.drawBack(canvas, 0, at);
    back.selectBitmap();
    back.drawBack(canvas, 0, at);
    // Alpha 0 still produces a colour and a fill entry; the painter does not skip an invisible
    // fill.
    back.setColorAlpha(kOBlue, 0);
    back.drawBack(canvas, 0, at);
    // 300 - 256 = 44, which is the alpha in the last setColor entry.
    back.setColorAlpha(kOBlue, 300); // kept in 8 bits
    back.drawBack(canvas, 0, at);
    back.selectNone();
    back.drawBack(canvas, 0, at);
    EXPECT_EQ(rec.log(),
        (Log { "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 10,20", "setColor 255,0,0 a255",
            "fillRect 10,20,22,29", "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 10,20", "setColor 0,0,255 a0",
            "fillRect 10,20,22,29", "setColor 0,0,255 a44", "fillRect 10,20,22,29" }));
}

TEST_F(PainterFixture, TheInactiveRecordIsSeparate)
{
    ODrawBack back;
    back.setBitmap(&strip, {});
    back.setInactiveBitmap(&other, { 0, 9 });
    back.drawInactiveBack(canvas, 0, at);
    OBackDesc d;
    back.getInactiveBackDesc(d);
    EXPECT_EQ(d.bitmap, &other);
    // The descriptor read from the inactive record is written into the active one, so the next
    // drawBack shows OTHER.PNG from 0,9 instead of the STRIP.PNG set at the start.
    back.setBackDesc(d);
    back.drawBack(canvas, 0, at);
    back.selectInactiveColor(); // colour black, never set
    back.drawInactiveBack(canvas, 0, at);
    EXPECT_EQ(rec.log(),
        (Log { "drawBitmapPlain OTHER.PNG 10,20,22,29 <- 0,9", "drawBitmapPlain OTHER.PNG 10,20,22,29 <- 0,9",
            "setColor 0,0,0 a255", "fillRect 10,20,22,29" }));
}

TEST_F(PainterFixture, KeyedBitmapsDrawKeyed)
{
    // The key belongs to the bitmap, not to the painter: the knob is set up as usual and the
    // bitmap's transparent colour alone turns the plain draw into a keyed one.
    strip.setTransparentColor(kOMagenta);
    ODrawKnob knob;
    knob.setKnob(&strip, { 0, 4 });
    knob.drawKnob(canvas, 0, at);
    // With nothing selected the second drawKnob adds no entry, so the expected log holds a single
    // line.
    knob.selectNone();
    knob.drawKnob(canvas, 0, at);
    EXPECT_EQ(rec.log(), (Log { "drawBitmapKeyed STRIP.PNG 10,20,22,29 <- 0,4 key 255,0,255" }));
}

TEST_F(PainterFixture, TextPaintersSetColourAndFontThenDraw)
{
    ODrawText text;
    text.setStockText(kOGreen, 17, 3, 1);
    text.drawText(canvas, 0, at, "Gain");
    // Font names are cut to 255 characters. The 300 given here come back as 255 from the
    // descriptor and reach the canvas at that length too.
    const std::string longName(300, 'F');
    text.setInactiveNamedText(kOWhite, 20, longName.c_str(), 13, 2);
    text.drawInactiveText(canvas, 0, at, "Mix");
    OTextDesc d;
    text.getInactiveTextDesc(d);
    EXPECT_EQ(std::string(d.fontName.data()), std::string(255, 'F'));
    EXPECT_EQ(rec.log(),
        (Log { "setColor 0,255,0 a255", "setStockFont 3 1", "drawText 'Gain' 10,20,22,29 17",
            "setColor 255,255,255 a255", "setFont " + std::string(255, 'F') + " 13 2",
            "drawText 'Mix' 10,20,22,29 20" }));
}

// One frame request and the log line it must give. The source y in that line is the strip's offset
// plus the limited frame times the frame height.
struct FrameCase {
    const char* name;
    int32_t count;
    int32_t height; // 0: the destination's
    int32_t frame;
    std::string expected;
};

// PainterFixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AnimFrameTest : public PainterFixture, public ::testing::WithParamInterface<FrameCase> { };

TEST_P(AnimFrameTest, FramesAreLimitedToTheStrip)
{
    const FrameCase& c = GetParam();
    ODrawAnim anim;
    anim.setStrip(&strip, c.count, c.height, { 2, 3 });
    anim.drawFrame(canvas, 0, at, c.frame);
    EXPECT_EQ(rec.log(), (Log { c.expected }));
}

// The strip starts at 2,3. Frame 4 of height 9 gives y = 3 + 4 * 9 = 39; frame 10 of 10 is limited
// to 9 and gives 3 + 81 = 84. Height 0 takes the destination's 29 - 20 = 9, so frame 2 lies at 21.
// A count of 0 falls back to frame 0.
const FrameCase kFrameCases[] = {
    { "Frame", 10, 9, 4, "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 2,39" },
    { "BelowZeroIsFrameZero", 10, 9, -3, "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 2,3" },
    { "AtTheCountIsTheLast", 10, 9, 10, "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 2,84" },
    { "HeightZeroIsTheDestinations", 10, 0, 2, "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 2,21" },
    { "NoFramesShowsFrameZero", 0, 9, 5, "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 2,3" },
};
// The case names become part of the test names, so they must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Frames, AnimFrameTest, ::testing::ValuesIn(kFrameCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterFixture, SizedStripsScaleTheirFrameIntoTheDestination)
{
    ODrawAnim anim;
    // Frame 2 of 24 by 18 starts at y = 2 + 2 * 18 = 38, so the source is 1,38,25,56, scaled into
    // the 12 by 9 destination.
    anim.setSizedStrip(&strip, 5, 24, 18, { 1, 2 });
    anim.drawFrame(canvas, 0, at, 2);
    // A size of 0 by 0 means the destination's 12 by 9. Frame 9 is limited to 4, the last of five,
    // which gives y = 4 * 9 = 36.
    anim.setInactiveSizedStrip(&other, 5, 0, 0, {});
    anim.drawInactiveFrame(canvas, 0, at, 9);
    // A plain strip keeps the width set before.
    anim.setStrip(&strip, 5, 18, {});
    OAnimDesc d;
    anim.getAnimDesc(d);
    EXPECT_EQ(d.frameWidth, 24);
    EXPECT_EQ(rec.log(),
        (Log { "drawBitmapRect STRIP.PNG 10,20,22,29 <- 1,38,25,56",
            "drawBitmapRect OTHER.PNG 10,20,22,29 <- 0,36,12,45" }));
}

TEST_F(PainterFixture, GlyphsComeFromTheCharacterListWithZeroForUnknowns)
{
    ODrawFont font;
    // Glyphs are stacked downwards in list order. 'A' has index 10, so its source is y = 10 * 7 =
    // 70; '?' is not in the list and shows glyph 0. The source x stays at the offset's 3.
    font.setFont(&strip, "0123456789A", 5, 7, 1 | 8, { 3, 0 });
    font.drawText(canvas, 0, { 0, 0, 40, 20 }, "A?");
    EXPECT_EQ(rec.log(),
        (Log { "drawBitmapPlain STRIP.PNG 0,0,5,7 <- 3,70", "drawBitmapPlain STRIP.PNG 5,0,10,7 <- 3,0" }));
}

TEST_F(PainterFixture, AsciiGlyphsComeFromTheirColumnAndRow)
{
    ODrawAsciiFont font;
    font.setFont(&strip, 6, 8, 1 | 8, { 1, 1 });
    // The high four bits of the character pick the column and the low four the row. 'A' is 0x41: x
    // = 1 + 4 * 6 = 25, y = 1 + 1 * 8 = 9. 0xC8 gives 1 + 12 * 6 = 73 and 1 + 8 * 8 = 65; it also
    // checks a character above 127, which is negative where char is signed.
    font.drawText(canvas, 0, { 0, 0, 40, 20 }, "A\xC8");
    EXPECT_EQ(rec.log(),
        (Log { "drawBitmapPlain STRIP.PNG 0,0,6,8 <- 25,9", "drawBitmapPlain STRIP.PNG 6,0,12,8 <- 73,65" }));
}

struct AlignCase {
    const char* name;
    int32_t align;
    ORect rect;
    OPoint first;
};

class BitmapFontAlignTest : public PainterFixture, public ::testing::WithParamInterface<AlignCase> { };

TEST_P(BitmapFontAlignTest, TextStartsWhereTheAlignmentPutsIt)
{
    const AlignCase& c = GetParam();
    ODrawFont font;
    font.setFont(&strip, "abc", 5, 7, c.align, {});
    font.drawText(canvas, 0, c.rect, "abc");
    // One entry per glyph; the fatal check keeps the access to the first entry below within
    // bounds.
    ASSERT_EQ(rec.log().size(), 3u);
    const OPoint p = c.first;
    EXPECT_EQ(
        rec.log()[0], "drawBitmapPlain STRIP.PNG " + str(ORect { p.x, p.y, p.x + 5, p.y + 7 }) + " <- 0,0");
}

// "abc" is 15 wide and 7 high. In a width of 20 the leftover is 5: centred starts at 2, right at
// 5. In a width of 10 it is -5, and half of that is cut towards zero, to -2 and not -3. Vertically
// 13 is left over: the middle is 6, the bottom 13. Without flags 1 and 2 text goes right; without
// 8 and 16 it goes to the bottom.
const AlignCase kAlignCases[] = {
    { "LeftTop", 1 | 8, { 0, 0, 20, 20 }, { 0, 0 } },
    { "CentreLeftoverFiveIsTwoIn", 2 | 8, { 0, 0, 20, 20 }, { 2, 0 } },
    { "CentreLeftoverMinusFiveIsTwoOut", 2 | 8, { 0, 0, 10, 20 }, { -2, 0 } },
    { "RightIsTheDefault", 8, { 0, 0, 20, 20 }, { 5, 0 } },
    { "Middle", 1 | 16, { 0, 0, 20, 20 }, { 0, 6 } },
    { "BottomIsTheDefault", 1, { 0, 0, 20, 20 }, { 0, 13 } },
};
INSTANTIATE_TEST_SUITE_P(Alignments, BitmapFontAlignTest, ::testing::ValuesIn(kAlignCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterFixture, LongCharacterListsAreCut)
{
    ODrawFont font;
    const std::string list(300, 'z');
    font.setFont(&strip, list.c_str(), 5, 7, 9, {});
    OBitmapFontDesc d;
    font.getFontDesc(d);
    EXPECT_EQ(std::string(d.characters.data()).size(), 255u);
}

} // namespace
} // namespace qb::test
