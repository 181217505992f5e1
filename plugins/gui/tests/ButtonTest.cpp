// Buttons and toggle switches: gesture tables (press, moves and release with the clock, and
// what each broadcasts when), and the frames their animated variants draw.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GestureDriver.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OToggleSwitch.h"
#include "sdk/draw/FrameCode.h"

namespace qb::test {
namespace {

// Buttons are 20 x 20 at the origin; (50, 5) lies outside.
struct ButtonCase {
    const char* name;
    // Chooses the class under test: OOnOffButton when true, OClickButton when false.
    bool onOff;
    // A negative value leaves the button in the mode it was constructed with.
    int32_t mode;
    float initial;
    // The last argument of a gesture is the time in ms since the one before, so the times add up
    // over a case.
    std::vector<Gesture> steps;
    // Expected broadcasts in order, each a value and the total time at which it was sent.
    std::vector<Sent> sent;
};

class ButtonGestureTest : public ::testing::TestWithParam<ButtonCase> { };

TEST_P(ButtonGestureTest, BroadcastsWhatTheModeSays)
{
    const ButtonCase& c = GetParam();
    std::unique_ptr<OControl> button;
    if (c.onOff) {
        auto b = std::make_unique<OOnOffButton>(nullptr, ORect { 0, 0, 20, 20 }, 4);
        if (c.mode >= 0)
            b->setMode(c.mode);
        button = std::move(b);
    } else {
        auto b = std::make_unique<OClickButton>(nullptr, ORect { 0, 0, 20, 20 }, 4);
        if (c.mode >= 0)
            b->setMode(c.mode);
        button = std::move(b);
    }
    button->setValue(c.initial);
    GestureDriver driver(*button);
    driver.run(c.steps);
    // Compares the whole list, so an extra, missing or late broadcast fails as well as a wrong
    // value.
    EXPECT_EQ(driver.sent, c.sent);
}

// For click buttons mode bit 1 sends one at the press, bit 2 sends zero at a release inside, and
// bit 4 repeats while held. The repeat is tied to moves: with moves every 50 ms, the one at 200
// sends nothing and the one at 250 does; with moves every 20 ms, 200 is again too early and 220
// sends. In the case that leaves and returns, the times 0 + 100 + 300 + 10 give the 410 of the
// last broadcast.
const ButtonCase kButtonCases[] = {
    { "ClickDefaultSendsOneAtThePressOnly", false, -1, 0.0f, { down(5, 5), up(5, 5, 100) }, { { 1.0f, 0 } } },
    { "ClickMode3SendsZeroAtAReleaseInside", false, 3, 0.0f, { down(5, 5), up(5, 5, 100) },
        { { 1.0f, 0 }, { 0.0f, 100 } } },
    { "ClickMode3ReleasedOutsideStaysAtOne", false, 3, 0.0f, { down(5, 5), move(50, 5, 50), up(50, 5, 50) },
        { { 1.0f, 0 } } },
    { "ClickMode5MovesEvery50msRepeatEvery250ms", false, 5, 0.0f,
        std::vector { down(5, 5) } + heldAt(5, 5, 50, 10),
        { { 1.0f, 0 }, { 1.0f, 0 }, { 1.0f, 250 }, { 1.0f, 500 } } },
    { "ClickMode5MovesEvery20msRepeatEvery220ms", false, 5, 0.0f,
        std::vector { down(5, 5) } + heldAt(5, 5, 20, 22),
        { { 1.0f, 0 }, { 1.0f, 0 }, { 1.0f, 220 }, { 1.0f, 440 } } },
    { "ClickRepeatStopsOutsideAndFiresAtOnceBackInside", false, 5, 0.0f,
        { down(5, 5), move(50, 5, 100), move(50, 5, 300), move(5, 5, 10) },
        { { 1.0f, 0 }, { 1.0f, 0 }, { 1.0f, 410 } } },
    { "ClickWithoutPressBitSendsNothing", false, 2, 0.0f, { down(5, 5), up(50, 5, 10) }, {} },
    { "OnOffOffTurnsOnAtPressAndFollowsThePointer", true, -1, 0.0f,
        { down(5, 5), move(50, 5, 10), move(5, 5, 10), up(5, 5, 10) },
        { { 1.0f, 0 }, { 0.0f, 10 }, { 1.0f, 20 } } },
    { "OnOffOnTurnsOffOnlyAtAReleaseInside", true, -1, 1.0f, { down(5, 5), move(6, 6, 10), up(6, 6, 10) },
        { { 0.0f, 20 } } },
    { "OnOffOnReleasedOutsideStaysOn", true, -1, 1.0f, { down(5, 5), up(50, 5, 10) }, {} },
    { "OnOffMode0NeverChanges", true, 0, 0.0f, { down(5, 5), move(50, 5, 10), up(5, 5, 10) }, {} },
    { "OnOffMode4OffTurnsOnAtTheRelease", true, 4, 0.0f, { down(5, 5), up(5, 5, 10) }, { { 1.0f, 10 } } },
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonGestureTest, ::testing::ValuesIn(kButtonCases),
    [](const auto& info) { return std::string(info.param.name); });

// A canvas on an image with the harness's frame-coded 32-frame strip (48 x 48 frames).
struct FrameFixture : ::testing::Test {
    // Declared before the canvas, which keeps working on it through its address; members are
    // destroyed in reverse order.
    OCairoOffscreenCanvasImp imp { 100, 100 };
    OOnscreenCanvas canvas { &imp };
    OBitmap strip { new OCairoBitmapImp(&harnessResources(), "HARNESS_CODED_KNOB.png") };

    // Draws the pane and reads the frame index back from the colour at the centre of a 48 x 48
    // frame. Gives -1 when that pixel is not opaque, as when nothing was drawn there.
    int32_t drawnFrame(OPane& pane)
    {
        pane.draw(canvas, 0);
        // The pixel is read straight from the image, so pending drawing has to reach it first.
        imp.getPainter().flush();
        const uint32_t p = imp.image().pixel(24, 24);
        return (p >> 24) == 0xFF ? qb::draw::frameCodeIndex(p & 0xFFFFFFu) : -1;
    }
};

TEST_F(FrameFixture, OnOffButtonShowsThePressStateWhileHeldAndItsValueAfter)
{
    OAnimOnOffButton b(nullptr, { 0, 0, 48, 48 }, 0);
    b.setStrip(&strip, 32, 48, {});
    b.setMode(0);
    GestureDriver driver(b);
    // Mode 0 lets no state change: an off button shows 3, an on button 1 while pressed inside.
    driver.step(down(10, 10));
    EXPECT_EQ(drawnFrame(b), 3);
    b.setShownState(0); // refused during a press
    EXPECT_EQ(drawnFrame(b), 3);
    driver.step(move(60, 10, 10));
    // x = 60 is outside the 48 wide button, so the frame follows the value again: 0 for off.
    EXPECT_EQ(drawnFrame(b), 0);
    driver.step(up(60, 10, 10));
    b.setValue(1.0f);
    driver.step(down(10, 10, 10));
    EXPECT_EQ(drawnFrame(b), 1);
    driver.step(up(10, 10, 10));
    EXPECT_EQ(drawnFrame(b), 2);
    // Neither the presses in mode 0 nor setValue and setShownState broadcast anything.
    EXPECT_TRUE(driver.sent.empty());

    // Preset 2: frame 1 for on and pressed-to-on, frame 0 for off and pressed-to-off.
    b.useFramePreset(2);
    b.setMode(9);
    EXPECT_EQ(drawnFrame(b), 1);
    // Accepted now that no press is in progress, and it overrides the value, which is still one.
    b.setShownState(3);
    EXPECT_EQ(drawnFrame(b), 0);
    b.setShownState(1);
    EXPECT_EQ(drawnFrame(b), 1);
    driver.step(down(10, 10, 10));
    driver.step(up(10, 10, 10));
    // A press and release drop the state that was set by hand; -1 means none is set.
    EXPECT_EQ(b.getShownState(), -1);
    b.useFramePreset(7); // ignored
    b.setValue(0.0f);
    EXPECT_EQ(drawnFrame(b), 0);
}

TEST_F(FrameFixture, ClickButtonShowsThePressedFrameOnlyWithThePointerInside)
{
    OAnimClickButton b(nullptr, { 0, 0, 48, 48 }, 0);
    b.setStrip(&strip, 32, 48, {});
    // Frame 4 is shown at rest, frame 9 while pressed.
    b.setFrames(4, 9);
    GestureDriver driver(b);
    EXPECT_EQ(drawnFrame(b), 4);
    driver.step(down(10, 10));
    // The press itself must mark the button dirty, or the next update would not redraw it with the
    // pressed frame.
    EXPECT_TRUE(b.isDirty());
    EXPECT_EQ(drawnFrame(b), 9);
    driver.step(move(60, 10, 10));
    EXPECT_EQ(drawnFrame(b), 4);
    driver.step(move(10, 10, 10));
    driver.step(up(10, 10, 10));
    EXPECT_EQ(drawnFrame(b), 4);
    b.useFramePreset(1);
    driver.step(down(10, 10, 10));
    EXPECT_EQ(drawnFrame(b), 0);
}

// Toggle switches: horizontal 30 x 10 (zones at 10 and 20) or vertical 10 x 30, step 0.5.
struct ToggleCase {
    const char* name;
    bool vertical;
    float initial;
    std::vector<Gesture> steps;
    // Just the values in order; unlike the button cases, these do not check times.
    std::vector<float> sent;
};

class ToggleGestureTest : public ::testing::TestWithParam<ToggleCase> { };

TEST_P(ToggleGestureTest, ZonesSelectAndTheMiddleFlips)
{
    const ToggleCase& c = GetParam();
    // No orientation is set here, so the switch has to take it from the shape of its rectangle.
    const ORect r = c.vertical ? ORect { 0, 0, 10, 30 } : ORect { 0, 0, 30, 10 };
    OToggleSwitch s(nullptr, r, 1);
    s.setStep(0.5f);
    s.setValue(c.initial);
    GestureDriver driver(s);
    driver.run(c.steps);
    EXPECT_EQ(driver.values(), c.sent);
}

// Below 10 selects zero, from 20 on selects one, and a release strictly between them flips. The
// release at exactly 10 therefore sends nothing, while the move to 20 selects one and the release
// there does not flip it back. A value that does not change is not sent: the drag starts at 5 with
// the value already zero, so its first broadcast is the one at 25.
const ToggleCase kToggleCases[] = {
    { "PressInTheFirstThirdSelectsZeroAtOnce", false, 1.0f, { down(5, 5) }, { 0.0f } },
    { "PressInTheLastThirdSelectsOne", false, 0.0f, { down(25, 5), up(25, 5) }, { 1.0f } },
    { "ClickReleasedInTheMiddleFlips", false, 0.0f, { down(15, 5), up(15, 5) }, { 1.0f } },
    { "MiddleClickFlipsBackToo", false, 1.0f, { down(15, 5), up(15, 5) }, { 0.0f } },
    { "ReleaseOnTheLowBoundFlipsNothing", false, 0.0f, { down(15, 5), move(10, 5), up(10, 5) }, {} },
    { "ReleaseOnTheHighBoundSelectsTheEndOnly", false, 0.0f, { down(15, 5), move(20, 5), up(20, 5) },
        { 1.0f } },
    { "DragAcrossFollowsTheZones", false, 0.0f, { down(5, 5), move(25, 5), move(2, 5), up(2, 5) },
        { 1.0f, 0.0f } },
    { "VerticalIsReversedTopThirdSelectsOne", true, 0.0f, { down(5, 5) }, { 1.0f } },
    { "VerticalBottomThirdSelectsZero", true, 1.0f, { down(5, 25) }, { 0.0f } },
};

INSTANTIATE_TEST_SUITE_P(Toggles, ToggleGestureTest, ::testing::ValuesIn(kToggleCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameFixture, ToggleWithoutPressedFrameShowsItsPositionDuringAMiddlePress)
{
    OAnimToggleSwitch s(nullptr, { 0, 0, 48, 48 }, 0);
    s.setStep(0.5f);
    // A square has no longer side to tell the orientation from, so it is set explicitly.
    s.setMode(OToggleSwitch::kHorizontal);
    s.setStrip(&strip, 32, 48, {});
    s.setFrames(5, 6, 7);
    GestureDriver driver(s);
    // The zones of a 48 wide switch meet at 16 and 32, so 24 is a press in the middle.
    driver.step(down(24, 24));
    EXPECT_EQ(drawnFrame(s), 6);
    s.useFramePreset(0); // 0, -1, 1
    // The preset's -1 stands for no pressed frame, so the frame of the current value, zero, is
    // shown instead.
    EXPECT_EQ(drawnFrame(s), 0);
    driver.step(up(24, 24));
    // The release in the middle flips the value to one, which selects the preset's last frame.
    EXPECT_EQ(drawnFrame(s), 1);
}

} // namespace
} // namespace qb::test
