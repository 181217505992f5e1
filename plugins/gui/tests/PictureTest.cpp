// Pictures, the about display and meters: frame-coded pixel checks of the frame an animated
// picture and a meter show, the about display's texts only with a first line, and the
// creation functions' settings.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/testsupport/FakeEventImp.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/widgets/HXAQ_AboutPicture.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OStockWidgets.h"
#include "gui/widgets/OVuMeter.h"
#include "sdk/draw/FrameCode.h"

namespace qb::test {
namespace {

// A canvas on an image for pixel checks, with the harness's coded strips.
struct PixelFixture : ::testing::Test {
    // Declared before the canvas that draws on it. The height of 160 leaves room for the meters,
    // which reach down to y = 150.
    OCairoOffscreenCanvasImp imp { 100, 160 };
    OOnscreenCanvas canvas { &imp };
    OBitmap knob { new OCairoBitmapImp(&harnessResources(), "HARNESS_CODED_KNOB.png") };
    OBitmap meter { new OCairoBitmapImp(&harnessResources(), "HARNESS_CODED_METER.png") };

    // The frame the coded pixel at (x, y) encodes; -1 for anything else.
    int32_t frameAt(int32_t x, int32_t y)
    {
        // Drawing still pending in the painter has to reach the image before a pixel is read from
        // it.
        imp.getPainter().flush();
        const uint32_t p = imp.image().pixel(x, y);
        // Only a fully opaque pixel is decoded, from its lower 24 bits. Untouched or blended
        // pixels give -1 and so cannot pass for a frame.
        return (p >> 24) == 0xFF ? qb::draw::frameCodeIndex(p & 0xFFFFFFu) : -1;
    }
};

// The frame follows the step index, not the value spread over the strip: with a step of 0.25 the
// value 0.7 shows frame 2 and the full value frame 3, although the strip has 32 frames.
TEST_F(PixelFixture, AnAnimatedPictureShowsTheFrameOfItsStepIndex)
{
    // The strip must be 32 frames of 48 rows, 1536 in all; with another height the frames would be
    // cut at the wrong places and the codes read below would mean nothing.
    ASSERT_EQ(knob.getHeight(), 48u * 32u);
    std::unique_ptr<OAnimPicture> picture(
        createAnimPicture(nullptr, { 10, 10, 58, 58 }, 0, &knob, 32, 48, {}));
    picture->setStep(0.25f);
    picture->setValue(0.7f);
    picture->draw(canvas, 0);
    EXPECT_EQ(frameAt(30, 30), 2);
    EXPECT_EQ(frameAt(9, 30), -1); // nothing outside its rectangle

    picture->setValue(1.0f);
    picture->draw(canvas, 0);
    EXPECT_EQ(frameAt(30, 30), 3);
}

struct MeterCase {
    const char* name;
    float value;
    int32_t frame;
};

class MeterFrameTest : public PixelFixture, public ::testing::WithParamInterface<MeterCase> { };

// The meter's rectangle is 140 high, the same as a frame, and the pixel checked at 25,80 lies well
// inside it.
TEST_P(MeterFrameTest, TwentyFrameMeterShowsTruncatedValueTimesCount)
{
    OAnimVuMeter m(nullptr, { 20, 10, 32, 150 }, 0);
    m.setStrip(&meter, 20, 140, {});
    m.setValue(GetParam().value);
    m.draw(canvas, 0);
    EXPECT_EQ(frameAt(25, 80), GetParam().frame);
}

// The frame is the value times 20, cut to an integer and limited to 0 to 19: 0.049 gives 0.98 and
// so 0, 0.96 gives 19.2 and so 19, while 1.0 gives 20 and 1.7 gives 34, both limited to 19.
// Not-a-number has to be caught before the conversion, which is undefined for it, and shows frame
// 0.
const MeterCase kMeterCases[] = {
    { "Zero", 0.0f, 0 },
    { "JustBelowOneTwentieth", 0.049f, 0 },
    { "OneTwentieth", 0.05f, 1 },
    { "Half", 0.5f, 10 },
    { "NearlyFull", 0.96f, 19 },
    { "Full", 1.0f, 19 },
    { "Overload", 1.7f, 19 },
    { "NotANumber", std::numeric_limits<float>::quiet_NaN(), 0 },
};
INSTANTIATE_TEST_SUITE_P(Values, MeterFrameTest, ::testing::ValuesIn(kMeterCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelFixture, InactiveMeterUsesItsInactiveStrip)
{
    OAnimVuMeter m(nullptr, { 20, 10, 32, 150 }, 0);
    m.setStrip(&meter, 20, 140, {});
    // The same bitmap with half the frame count tells the two records apart: 0.5 shows frame 5 of
    // 10 here, while the active strip would show frame 10 of 20.
    m.setInactiveStrip(&meter, 10, 140, {});
    m.setValue(0.5f);
    m.setActive(false);
    m.draw(canvas, 0);
    EXPECT_EQ(frameAt(25, 80), 5);
}

TEST(PictureTest, PicturesAndMetersNeverTakeTheMouse)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    OPicture picture(nullptr, { 0, 0, 10, 10 }, 1);
    OVuMeter meter(nullptr, { 0, 0, 10, 10 }, 1);
    // The casts give the list a single element type. Each control is tested at a point inside its
    // rectangle, so a refusal comes from its disabled state and not from a miss.
    for (OControl* c : { static_cast<OControl*>(&picture), static_cast<OControl*>(&meter) }) {
        EXPECT_FALSE(c->isEnabled());
        EXPECT_EQ(c->findPaneAt(event, { 5, 5 }, 1, 0, input.ticks), nullptr);
        EXPECT_FALSE(c->dispatchMouseDown(event, { 5, 5 }, 1, 0, input.ticks));
    }
}

// The background is 150 by 44, exactly the size of the picture rectangles used below. The canvas
// records into rec, which must be declared first.
struct AboutFixture : ::testing::Test {
    RecordingCanvasImp rec;
    OOnscreenCanvas canvas { &rec };
    OBitmap back { new NamedBitmapImp("ABOUT.PNG", 150, 44) };
};

TEST_F(AboutFixture, DrawsTextOnlyWhenTheFirstLineIsSet)
{
    HXAQ_AboutPicture about(nullptr, { 30, 180, 180, 224 }, -2);
    about.setBitmap(&back, {});
    about.setLine2("second only");
    // The handler is called directly and not through draw(), so no clip entry appears in the log.
    about.onDraw(canvas, 0);
    EXPECT_EQ(rec.log(), (std::vector<std::string> { "drawBitmapPlain ABOUT.PNG 30,180,180,224 <- 0,0" }));

    // The first line's rectangle starts as the picture's own.
    rec.clear();
    about.setLine1("Version 1.0");
    // The inactive look is the same as the active one. Setting the first line also brings out the
    // second, whose rectangle was never set and is therefore 0,0,0,0.
    about.onDrawInactive(canvas, 0);
    EXPECT_EQ(rec.log(),
        (std::vector<std::string> { "drawBitmapPlain ABOUT.PNG 30,180,180,224 <- 0,0", "setFont Arial 8 0",
            "setColor 255,255,255 a255", "drawText 'Version 1.0' 30,180,180,224 17",
            "drawText 'second only' 0,0,0,0 17" }));
}

// Text rectangles are passed relative to the picture and stored moved by its corner 30,180:
// 10,4,146,22 becomes 40,184,176,202. The 300 character line is cut to 255. The caller owns the
// picture that the function returns.
TEST_F(AboutFixture, CreationAppliesEverySettingWithRectanglesRelativeToThePicture)
{
    const std::string longLine(300, 'L');
    std::unique_ptr<HXAQ_AboutPicture> about(createAboutPicture(nullptr, { 30, 180, 180, 224 }, 7, &back,
        { 4, 5 }, longLine.c_str(), { 10, 4, 146, 22 }, "B", { 10, 22, 146, 40 }, 11, { 1, 2, 3 }));
    EXPECT_EQ(about->getTag(), 7);
    EXPECT_EQ(std::string(about->getLine1()), std::string(255, 'L'));
    about->onDraw(canvas, 0);
    EXPECT_EQ(rec.log(),
        (std::vector<std::string> { "drawBitmapPlain ABOUT.PNG 30,180,180,224 <- 4,5", "setFont Arial 11 0",
            "setColor 1,2,3 a255", "drawText '" + std::string(255, 'L') + "' 40,184,176,202 17",
            "drawText 'B' 40,202,176,220 17" }));
}

TEST_F(AboutFixture, BitmapPictureDrawsItsBackgroundInItsDrawRectangle)
{
    std::unique_ptr<OBitmapPicture> picture(
        createBitmapPicture(nullptr, { 10, 10, 30, 30 }, 2, &back, { 10, 10 }));
    // The 5 by 5 draw rectangle limits both the clip and the bitmap's destination to 10,10,15,15;
    // the source point stays at 10,10.
    picture->setDrawRect({ 0, 0, 5, 5 });
    picture->draw(canvas, 0);
    EXPECT_EQ(rec.log(),
        (std::vector<std::string> {
            "setClipRect 10,10,15,15", "drawBitmapPlain ABOUT.PNG 10,10,15,15 <- 10,10" }));
}

} // namespace
} // namespace qb::test
