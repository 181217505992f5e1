// Dials and rotary switches: the angle arithmetic, the linear and circular drags (with the
// wrap of a large turn taken the shorter way, the gap's overshoot and the fine rate), the
// rotary switch's snapping, outside labels and refused presses, and the dial's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GestureDriver.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/widgets/ODial.h"
#include "sdk/draw/FrameCode.h"

namespace qb::test {
namespace {

TEST(AngleTest, WrapsAreExactIntegerOperations)
{
    EXPECT_EQ(oWrap360(0), 0);
    EXPECT_EQ(oWrap360(360), 0);
    EXPECT_EQ(oWrap360(-1), 359);
    EXPECT_EQ(oWrap360(-360), 0);
    EXPECT_EQ(oWrap360(-361), 359);
    // Negating INT32_MIN would overflow, so the expected value is built from INT32_MAX: its
    // remainder by 360 is 127, and 359 - 127 = 232.
    EXPECT_EQ(oWrap360(INT32_MIN), 359 - (INT32_MAX % 360));
    // The range is -180 to 179, so a half turn has only one form. 210 becomes 210 - 360 = -150.
    EXPECT_EQ(oWrap180(180), -180);
    EXPECT_EQ(oWrap180(179), 179);
    EXPECT_EQ(oWrap180(210), -150);
    EXPECT_EQ(oWrap180(-190), 170);
}

struct AngleCase {
    const char* name;
    OPoint point; // around a centre at (100, 100)
    int32_t angle;
};

class AngleOfTest : public ::testing::TestWithParam<AngleCase> { };

TEST_P(AngleOfTest, ZeroBelowGrowingClockwise)
{
    OVectorToDegree g;
    g.setCenter({ 100, 100 });
    EXPECT_EQ(g.angleOf(GetParam().point), GetParam().angle);
}

// Angles are rounded down to whole degrees. One pixel beside the vertical at a distance of 100 is
// about 0.57 degrees: on the left that gives 0, on the right 359.43 gives 359.
const AngleCase kAngles[] = {
    { "Below", { 100, 150 }, 0 },
    { "Left", { 50, 100 }, 90 },
    { "Above", { 100, 50 }, 180 },
    { "Right", { 150, 100 }, 270 },
    { "JustLeftOfBelow", { 99, 200 }, 0 },
    { "JustRightOfBelow", { 101, 200 }, 359 },
};

INSTANTIATE_TEST_SUITE_P(Points, AngleOfTest, ::testing::ValuesIn(kAngles),
    [](const auto& info) { return std::string(info.param.name); });

// Relative angles are measured from the middle of the gap, so a range never crosses zero in
// relative terms. From 300 clockwise to 60 the gap runs from 60 to 300 with its middle at 180, so
// 300 becomes 120, and 60 becomes -120, wrapped to 240. Counter-clockwise the difference is taken
// the other way round, so 330 becomes 30.
TEST(AngleTest, ReferenceAndRelativeAnglesByDirection)
{
    OVectorToDegree g;
    g.setRange(30, 330);
    EXPECT_EQ(g.getReferenceAngle(), 0);
    EXPECT_EQ(g.getRelativeStart(), 30);
    EXPECT_EQ(g.getRelativeEnd(), 330);
    g.setRange(300, 60); // clockwise across the bottom
    EXPECT_EQ(g.getReferenceAngle(), 180);
    EXPECT_EQ(g.toRelative(300), 120);
    EXPECT_EQ(g.toRelative(60), 240);
    g.setDirectionFlags(OVectorToDegree::kCounterClockwise);
    g.setRange(330, 30);
    EXPECT_EQ(g.getReferenceAngle(), 0);
    EXPECT_EQ(g.getRelativeStart(), 30);
    EXPECT_EQ(g.getRelativeEnd(), 330);
    for (int32_t a : { 0, 45, 200, 359 })
        EXPECT_EQ(g.toAbsolute(g.toRelative(a)), a);
}

// Dials are 40 x 40 at the origin, centre (20, 20).
struct DialCase {
    const char* name;
    int32_t mode;
    float initial;
    // In the linear cases 100 pixels cover the whole range, with right and up added together: 25
    // right and 25 up from 0.2 give 0.7. Shift divides the movement by four, so 50 pixels give
    // 0.125. The value is limited at each move, so after overshooting 1.0, five pixels back give
    // 0.95 at once.
    std::vector<Gesture> steps;
    std::vector<float> sent;
};

class DialDragTest : public ::testing::TestWithParam<DialCase> { };

// A point on a circle of radius 1000 around the dial's centre at an absolute angle.
OPoint at(int32_t degrees)
{
    const double a = degrees * 3.14159265358979 / 180.0;
    // The angle is zero below the centre and grows clockwise, hence the subtracted sine for x and
    // the added cosine for y, which points down. At a radius of 1000, rounding to whole pixels
    // shifts the angle by well under a tenth of a degree.
    return { 20 - static_cast<int32_t>(std::lround(1000.0 * std::sin(a))),
        20 + static_cast<int32_t>(std::lround(1000.0 * std::cos(a))) };
}
Gesture downAt(int32_t degrees, OModifierKeys m = 0)
{
    const OPoint p = at(degrees);
    return down(p.x, p.y, 0, m);
}
Gesture moveAt(int32_t degrees, OModifierKeys m = 0)
{
    const OPoint p = at(degrees);
    return move(p.x, p.y, 10, m);
}

TEST_P(DialDragTest, BroadcastsTheDraggedValues)
{
    const DialCase& c = GetParam();
    ODial d(nullptr, { 0, 0, 40, 40 }, 1);
    d.setMode(c.mode);
    d.setValue(c.initial);
    GestureDriver driver(d);
    driver.run(c.steps);
    const std::vector<float> got = driver.values();
    // The number of broadcasts is part of the expectation: a move that leaves the value unchanged
    // must send nothing. It is fatal because the loop indexes both lists.
    ASSERT_EQ(got.size(), c.sent.size());
    // An angle read back from a point may be a degree off: a third of a percent.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.sent[i], 0.004f) << "broadcast " << i;
}

constexpr OModifierKeys kShift = kOModShift;

// The circular cases use a range from 30 to 330 degrees, so a value is (angle - 30) / 300: 180
// gives 0.5 and 90 gives 0.2. Going from 90 to 300 is +210, taken as -150, which leaves the turn
// at -60, below the start, and sends 0. Moving on to 330 only reaches -30, so nothing more is
// sent. From 300 to 30 is +90 and brings the turn back to 30, still 0, and 60 then gives 0.1. With
// Shift, 60 degrees count as 15, or 0.05.
const DialCase kDialCases[] = {
    { "Linear50UpFrom02", ODial::kLinear, 0.2f, { down(20, 20), move(20, -5), move(20, -30) },
        { 0.45f, 0.7f } },
    { "LinearRightAndUpBothCount", ODial::kLinear, 0.2f, { down(20, 20), move(45, -5) }, { 0.7f } },
    { "LinearWithShiftAQuarter", ODial::kLinear, 0.2f, { down(20, 20, 0, kShift), move(20, -30, 10, kShift) },
        { 0.325f } },
    { "LinearStopsAtOneAndTurnsBackAtOnce", ODial::kLinear, 0.9f,
        { down(20, 20), move(20, -30), move(20, -25) }, { 1.0f, 0.95f } },
    { "JumpAboveGivesHalf", ODial::kCircularJump, 0.0f, { down(20, 0) }, { 0.5f } },
    { "JumpBelowIsInTheGapAndRisesOnlyAfter30Degrees", ODial::kCircularJump, 0.5f,
        { down(20, 39), moveAt(20), moveAt(60) }, { 0.0f, 0.1f } },
    { "JumpWithShiftDoesNotJumpAndTurnsAtAQuarter", ODial::kCircularJump, 0.5f,
        { downAt(180, kShift), moveAt(240, kShift) }, { 0.55f } },
    { "TurnMoreThanHalfARoundIsTakenTheShorterWay", ODial::kCircular, 0.5f,
        { downAt(180), moveAt(90), moveAt(300), moveAt(330) }, { 0.2f, 0.0f } },
    { "TurnBackOutOfTheLimitNeedsTheSameAngle", ODial::kCircular, 0.5f,
        { downAt(180), moveAt(90), moveAt(300), moveAt(30), moveAt(60) }, { 0.2f, 0.0f, 0.1f } },
};

INSTANTIATE_TEST_SUITE_P(Dials, DialDragTest, ::testing::ValuesIn(kDialCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialTest, GrabToleranceIsLimitedAndGrabModeFindsTheIndicator)
{
    ODial d(nullptr, { 0, 0, 40, 40 }, 1);
    d.setGrabTolerance(120);
    // The tolerance is kept between 0 and 90 degrees, and values outside go to the nearer limit.
    EXPECT_EQ(d.getGrabTolerance(), 90);
    d.setGrabTolerance(-5);
    EXPECT_EQ(d.getGrabTolerance(), 0);
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    EXPECT_EQ(d.hitPart(event, { 20, 2 }, 1, 0, 0), ODial::kHitDial);
    EXPECT_EQ(d.hitPart(event, { 50, 50 }, 1, 0, 0), ODial::kHitNone);
}

// Rotary switches: 40 x 40, linear unless the case sets mode 0.
struct SwitchCase {
    const char* name;
    float step;
    int32_t mode;
    float initial;
    std::vector<Gesture> steps;
    std::vector<float> sent;
    bool pressTaken;
};

class RotarySwitchTest : public ::testing::TestWithParam<SwitchCase> { };

TEST_P(RotarySwitchTest, SnapsToPositions)
{
    const SwitchCase& c = GetParam();
    ORotarySwitch s(nullptr, { 0, 0, 40, 40 }, 1);
    s.setStep(c.step);
    s.setMode(c.mode);
    s.setAngles(135, 225);
    // The labels form a column to the right of the pane, each 8 pixels high, and label i selects
    // position i. A press at (60, 28) falls into the fourth, index 3 of five, so it gives 3 / 4 =
    // 0.75.
    const ORect labels[]
        = { { 50, 0, 70, 8 }, { 50, 8, 70, 16 }, { 50, 16, 70, 24 }, { 50, 24, 70, 32 }, { 50, 32, 70, 40 } };
    s.addPositions(labels, 5);
    s.setValue(c.initial);
    GestureDriver driver(s);
    driver.run(c.steps);
    // The comparison is exact, without the tolerance used for dials, because a switch must land
    // precisely on its positions.
    EXPECT_EQ(driver.values(), c.sent);
    EXPECT_EQ(driver.results.front(), c.pressTaken);
}

// Moves that end between two positions send nothing, so ten pixels give no value and twenty give
// 0.25. A label press in jump mode is sent even when the value is already 0. With the range from
// 135 to 225, a press straight below the centre is at angle 0 and is refused. One straight above
// is at 180, the middle, and selects the second of two positions.
const SwitchCase kSwitchCases[] = {
    // Sensitivity 0.05 and step 0.2: a position every 20 pixels.
    { "FivePositionsBroadcastOnlyOnAChange", 0.2f, ODial::kLinear, 0.0f,
        { down(20, 20), move(20, 10), move(20, 0), move(20, -10), move(20, -20), move(20, -40),
            move(20, -60) },
        { 0.25f, 0.5f, 0.75f, 1.0f }, true },
    { "FourPositionsWithAQuarterStep", 0.25f, ODial::kLinear, 0.0f,
        { down(20, 20), move(20, 0), move(20, -20), move(20, -40) }, { 1.0f / 3, 2.0f / 3, 1.0f }, true },
    { "LabelOutsideThePaneSelectsItsPosition", 0.2f, ODial::kLinear, 0.0f, { down(60, 28) }, { 0.75f },
        true },
    { "LabelPressInJumpModeBroadcastsOnce", 0.2f, ODial::kCircularJump, 0.0f, { down(60, 4) }, { 0.0f },
        true },
    { "JumpModeRefusesAPressOutsideTheWidenedRange", 0.5f, ODial::kCircularJump, 0.0f, { down(20, 39) }, {},
        false },
    { "JumpModeTakesAPressInsideIt", 0.5f, ODial::kCircularJump, 0.0f, { down(20, 1) }, { 1.0f }, true },
};

INSTANTIATE_TEST_SUITE_P(Switches, RotarySwitchTest, ::testing::ValuesIn(kSwitchCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RotarySwitchTest, LabelsAreHitOutsideThePane)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    ORotarySwitch s(nullptr, { 0, 0, 40, 40 }, 1);
    // With -1 the switch numbers the position itself, here 0 for the first, while 7 is kept as
    // given.
    s.addPosition({ 50, 0, 70, 10 }, -1);
    s.addPosition({ 50, 10, 70, 20 }, 7);
    EXPECT_EQ(s.positionAt(event, { 55, 5 }, 1, 0, 0), 0);
    // The row at y = 10 is where the first label ends and the second begins, so it must belong to
    // the second alone.
    EXPECT_EQ(s.positionAt(event, { 55, 10 }, 1, 0, 0), 7); // bottom exclusive
    EXPECT_EQ(s.positionAt(event, { 70, 5 }, 1, 0, 0), -1); // right exclusive
    EXPECT_TRUE(s.hitTest(event, { 55, 15 }, 1, 0, 0));
    s.clearPositions();
    // The point lies outside the 40 x 40 pane, so without labels nothing is left there to hit.
    EXPECT_FALSE(s.hitTest(event, { 55, 15 }, 1, 0, 0));
}

struct DialFrameCase {
    const char* name;
    float value;
    int32_t frame;
};

class AnimDialFrameTest : public ::testing::TestWithParam<DialFrameCase> { };

// The harness's coded 32-frame strip: frame trunc(v * 31 + 0.5).
TEST_P(AnimDialFrameTest, ShowsTheRoundedFrame)
{
    OCairoOffscreenCanvasImp imp(60, 60);
    OOnscreenCanvas canvas(&imp);
    OBitmap strip(new OCairoBitmapImp(&harnessResources(), "HARNESS_CODED_KNOB.png"));
    OAnimDial d(nullptr, { 0, 0, 48, 48 }, 0);
    d.setStrip(&strip, 32, 48, {});
    d.setValue(GetParam().value);
    d.draw(canvas, 0);
    // Drawing has to be flushed to the image before its pixels are read directly.
    imp.getPainter().flush();
    // The mask drops the alpha byte, so only the colour that carries the frame code is decoded.
    EXPECT_EQ(qb::draw::frameCodeIndex(imp.image().pixel(24, 24) & 0xFFFFFFu), GetParam().frame);
}

// 0.5 gives 15.5 + 0.5 = 16, and 1.0 gives 31.5, cut to 31, the last frame. NaN has to be caught
// before the conversion, since casting it to an integer is undefined.
const DialFrameCase kDialFrames[] = {
    { "Zero", 0.0f, 0 },
    { "HalfRoundsUp", 0.5f, 16 },
    { "One", 1.0f, 31 },
    { "NotANumberIsTheFirst", NAN, 0 },
};

INSTANTIATE_TEST_SUITE_P(Frames, AnimDialFrameTest, ::testing::ValuesIn(kDialFrames),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
