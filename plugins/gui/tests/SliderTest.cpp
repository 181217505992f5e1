// Sliders and slide switches: the gesture table (jump, handle-only, paging, fine drag), the
// endless drag's hidden and pinned pointer with a balanced display count, also when the
// editor closes mid-drag, and the frames of the animated variants.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorFixture.h"
#include "GestureDriver.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OSlider.h"
#include "gui/widgets/OView.h"
#include "sdk/draw/FrameCode.h"

namespace qb::test {
namespace {

// Horizontal sliders are 100 x 20 (handle 20, travel 80), vertical ones 20 x 100 (reversed).
struct SliderCase {
    // Becomes part of the test's name through the lambda given to the suite, so gtest needs it
    // unique within the table and free of spaces and punctuation.
    const char* name;
    bool vertical;
    int32_t mode;
    // 0 leaves the slider's own step in place; the first paging case shows that this is 0.01.
    float step;
    float initial;
    std::vector<Gesture> steps;
    // Pairs of value and time in ms, in the order they were broadcast.
    std::vector<Sent> sent;
    // Result of the first gesture, the press. A refused press gives false, as in the handle-only
    // case beside the handle.
    bool pressTaken;
};

class SliderGestureTest : public ::testing::TestWithParam<SliderCase> { };

TEST_P(SliderGestureTest, BroadcastsByModeAndOrientation)
{
    const SliderCase& c = GetParam();
    OSlider s(nullptr, c.vertical ? ORect { 0, 0, 20, 100 } : ORect { 0, 0, 100, 20 }, 2);
    s.setMode(c.mode);
    if (c.step > 0.0f)
        s.setStep(c.step);
    // Set before the driver exists, so the expected list holds only what the gestures broadcast.
    s.setValue(c.initial);
    GestureDriver driver(s);
    driver.run(c.steps);
    EXPECT_EQ(driver.sent, c.sent);
    // Must stop the test when no result was recorded, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(driver.results.empty());
    EXPECT_EQ(driver.results.front(), c.pressTaken);
}

constexpr OModifierKeys kShift = kOModShift;

// A jump centres the 20-pixel handle on the pointer: (50 - 10) / 80 = 0.5, while 5 and 95 fall
// outside 0..1 and are clamped. With Shift, 10 pixels count a quarter: 10 / 80 / 4 = 0.03125, and
// without it the value is again (80 - 10) / 80 = 0.875. Paging at y 70 aims at 1 - (70 - 10) / 80
// = 0.25, so steps of 0.1 go on from 0.3 and end at 0.2, the first value beyond it. Mode 7 only
// subtracts the distance: 0.25 - 20 / 80 = 0.
const SliderCase kSliderCases[] = {
    { "JumpToTheMiddle", false, 1, 0.0f, 0.0f, { down(50, 10) }, { { 0.5f, 0 } }, true },
    { "JumpNearTheLeftEndGivesZero", false, 1, 0.0f, 0.5f, { down(5, 10) }, { { 0.0f, 0 } }, true },
    { "JumpNearTheRightEndGivesOne", false, 1, 0.0f, 0.5f, { down(95, 10) }, { { 1.0f, 0 } }, true },
    { "VerticalIsReversedTopGivesOne", true, 1, 0.0f, 0.0f, { down(10, 5) }, { { 1.0f, 0 } }, true },
    { "VerticalDragDown40LowersByHalf", true, 1, 0.0f, 0.0f, { down(10, 50), move(10, 90, 10) },
        { { 0.5f, 0 }, { 0.0f, 10 } }, true },
    { "ShiftDragsAtAQuarterAndReleasingPutsTheHandleBack", false, 1, 0.0f, 0.0f,
        { down(50, 10), move(60, 10, 10, kShift), move(70, 10, 10, kShift), move(80, 10, 10) },
        { { 0.5f, 0 }, { 0.53125f, 10 }, { 0.5625f, 20 }, { 0.875f, 30 } }, true },
    { "ShiftPressDoesNotJump", false, 1, 0.0f, 0.25f, { down(90, 10, 0, kShift) }, {}, true },
    { "HandleOnlyRefusesAPressBeside", false, 2, 0.0f, 0.0f, { down(60, 10) }, {}, false },
    { "HandleOnlyDragsWithoutJump", false, 2, 0.0f, 0.0f, { down(10, 10), move(50, 10, 10) },
        { { 0.5f, 10 } }, true },
    { "PagingOneStepAtOnceThenAfter500msThenOn30msDeadlines", true, 3, 0.0f, 0.5f,
        std::vector { down(10, 90) } + heldAt(10, 90, 10, 56),
        { { 0.49f, 0 }, { 0.48f, 510 }, { 0.47f, 550 } }, true },
    { "PagingStopsOnceTheHandlePassesThePointer", true, 3, 0.1f, 0.5f,
        std::vector { down(10, 70) } + heldAt(10, 70, 10, 80), { { 0.4f, 0 }, { 0.3f, 510 }, { 0.2f, 550 } },
        true },
    { "PagingPressOnTheHandleDrags", true, 3, 0.0f, 0.5f, { down(10, 50), move(10, 30, 10) },
        { { 0.75f, 10 } }, true },
    { "OtherModesDragRelatively", false, 7, 0.0f, 0.25f, { down(90, 10), move(70, 10, 10) }, { { 0.0f, 10 } },
        true },
};

INSTANTIATE_TEST_SUITE_P(Sliders, SliderGestureTest, ::testing::ValuesIn(kSliderCases),
    [](const auto& info) { return std::string(info.param.name); });

// Each move should add its distance from the press point, (60 - 50) / 80 = 0.125, to the value
// reached so far. That works only if the pointer returns to the press point after every move.
TEST(SliderEndlessDragTest, PointerIsHiddenPinnedAndShownAgainWhereThePressWas)
{
    OSlider s(nullptr, { 0, 0, 100, 20 }, 2);
    s.setMode(OSlider::kEndless);
    s.setValue(0.5f);
    GestureDriver driver(s);
    // A non-zero origin tells screen coordinates from window ones: the warps are expected in
    // screen coordinates, the pointer in window coordinates.
    driver.input.windowOrigin = { 300, 200 };
    driver.step(down(50, 10));
    // One hide is outstanding; 0 is the balanced state expected after the release.
    EXPECT_EQ(driver.input.cursorDisplayCount, -1);
    EXPECT_TRUE(driver.sent.empty()); // no jump
    // Each move is measured from the press: the pointer goes back there every time.
    driver.step(move(60, 10, 10));
    driver.step(move(60, 10, 10));
    // 300 + 50 and 200 + 10, once per move. The press itself adds no warp.
    EXPECT_EQ(driver.input.warps, (std::vector<OPoint> { { 350, 210 }, { 350, 210 } }));
    EXPECT_EQ(driver.values(), (std::vector<float> { 0.625f, 0.75f }));
    // Far past the end the drag is rebased, so turning back acts at once.
    driver.step(move(100, 10, 10));
    driver.step(move(40, 10, 10));
    // The move to 100 asks for 0.75 + 50 / 80 = 1.375 and is clamped to 1. The move to 40 then
    // takes 10 / 80 off 1, giving 0.875; counted from 1.375 it would still be clamped to 1.
    EXPECT_EQ(driver.values(), (std::vector<float> { 0.625f, 0.75f, 1.0f, 0.875f }));
    EXPECT_EQ(driver.input.cursorDisplayCount, -1);
    driver.step(up(70, 10, 10));
    EXPECT_EQ(driver.input.cursorDisplayCount, 0);
    // The release came at x 70, yet the pointer reappears at the press point.
    EXPECT_EQ(driver.input.pointer(), (OPoint { 50, 10 }));
    EXPECT_FALSE(s.isPointerHidden());
}

// An editor with one endless slider, run in the harness.
class SliderEditor : public OGuiEditor {
public:
    using OGuiEditor::OGuiEditor;
    void onOpen() override
    {
        // 100 x 20 like the sliders above, so the travel is 80 and 10 pixels are again 0.125.
        slider = new OSlider(this, { 20, 20, 120, 40 }, kHarnessGain);
        slider->setMode(OSlider::kEndless);
        addControl(slider);
        dial = new ODial(this, { 140, 20, 180, 60 }, kHarnessMix);
        addControl(dial);
        OView* root = getRootView();
        root->setRect({ 0, 0, 200, 100 });
    }
    // Null until onOpen has run. The test that removes the slider clears this pointer itself.
    OSlider* slider = nullptr;
    ODial* dial = nullptr;
};

// The member order matters: the editor takes the link's address and the harness refers to the
// editor, so each is built after what it uses and destroyed before it.
struct SliderEditorFixture : ::testing::Test {
    std::unique_ptr<OParameterStorageBase> storage = makeHarnessStorage();
    TestHostLink link { &harnessResources() };
    SliderEditor editor { &link };
    EditorHarness harness { editor };

    void SetUp() override
    {
        // The storage has to be in place before open(), which creates the controls that show its
        // parameters.
        link.storage = storage.get();
        harness.open();
        link.input = &harness.input;
    }
};

// The pointer is back at the press point after the move, so the moves made by the ticks cover no
// distance. The value must stay at 0.375 and the hide count at -1.
TEST_F(SliderEditorFixture, HideAndShowStayBalancedThroughTicksAndRelease)
{
    harness.press({ 70, 30 });
    EXPECT_EQ(harness.input.cursorDisplayCount, -1);
    harness.move({ 80, 30 });
    harness.tick(5); // the capture gets a move every tick
    EXPECT_EQ(harness.input.cursorDisplayCount, -1);
    EXPECT_EQ(harness.input.pointer(), (OPoint { 70, 30 }));
    EXPECT_FLOAT_EQ(storage->getNormalized(kHarnessGain), 0.25f + 0.125f);
    harness.release({ 70, 30 });
    EXPECT_EQ(harness.input.cursorDisplayCount, 0);
}

// No release is sent, so closing alone has to end the drag, show the pointer and put it back at
// the press point.
TEST_F(SliderEditorFixture, ClosingTheEditorMidDragShowsThePointerAgain)
{
    harness.press({ 70, 30 });
    harness.move({ 90, 30 });
    ASSERT_EQ(harness.input.cursorDisplayCount, -1);
    harness.close();
    EXPECT_EQ(harness.input.cursorDisplayCount, 0);
    EXPECT_EQ(harness.input.pointer(), (OPoint { 70, 30 }));
}

// Removing the captured control must end its drag and clear the capture. The move and release that
// follow reach the editor without it and must not change the display count a second time.
TEST_F(SliderEditorFixture, RemovingTheSliderMidDragShowsThePointerAgain)
{
    harness.press({ 70, 30 });
    ASSERT_EQ(harness.input.cursorDisplayCount, -1);
    editor.removeControl(editor.slider, true);
    editor.slider = nullptr;
    EXPECT_EQ(harness.input.cursorDisplayCount, 0);
    EXPECT_EQ(editor.getCapturePane(), nullptr);
    harness.move({ 90, 30 });
    harness.release({ 90, 30 });
    EXPECT_EQ(harness.input.cursorDisplayCount, 0);
}

// Each setter reaches only its own kind of control: the dial stays linear when the slider mode is
// set, and the slider keeps paging when the dial mode is set.
TEST_F(SliderEditorFixture, EditorSetsTheModeOfEveryDialOrSlider)
{
    editor.setSliderMode(OSlider::kPage);
    EXPECT_EQ(editor.slider->getMode(), OSlider::kPage);
    EXPECT_EQ(editor.dial->getMode(), ODial::kLinear);
    editor.setDialMode(ODial::kCircular);
    EXPECT_EQ(editor.dial->getMode(), ODial::kCircular);
    EXPECT_EQ(editor.slider->getMode(), OSlider::kPage);
}

struct SwitchCase {
    const char* name;
    float initial;
    std::vector<Gesture> steps;
    std::vector<float> sent;
};

class SlideSwitchTest : public ::testing::TestWithParam<SwitchCase> { };

// 100 x 20, step 0.25 (four positions); labels below the track, outside the pane.
TEST_P(SlideSwitchTest, SnapsToThePositionUnderThePointer)
{
    OSlideSwitch s(nullptr, { 0, 0, 100, 20 }, 2);
    s.setStep(0.25f);
    // Mode 3 pages on a plain slider; a slide switch keeps jumping whatever mode is asked for.
    s.setMode(3);
    EXPECT_EQ(s.getMode(), OSlider::kJump);
    // Rectangles for positions 0 and 1 only. They start at y 30, below the pane's bottom edge at
    // 20.
    const ORect labels[] = { { 0, 30, 20, 40 }, { 30, 30, 50, 40 } };
    s.addPositions(labels, 2);
    s.setValue(GetParam().initial);
    GestureDriver driver(s);
    driver.run(GetParam().steps);
    EXPECT_EQ(driver.values(), GetParam().sent);
}

// Four positions over 100 pixels are 25 pixels each, with the values 0, 1/3, 2/3 and 1. In the
// drag, x 20 is still in the first quarter and sends nothing, 30 is in the second and 55 in the
// third.
const SwitchCase kSwitchCases[] = {
    { "LastQuarterSelectsOne", 0.0f, { down(90, 10) }, { 1.0f } },
    { "FirstQuarterSelectsZero", 1.0f, { down(10, 10) }, { 0.0f } },
    // The press always sends the position under it; moves only a changed one.
    { "DragMovesOnlyWhenThePositionChanges", 0.0f, { down(5, 10), move(20, 10), move(30, 10), move(55, 10) },
        { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f } },
    // The label's value, then the press's jump to the same position.
    { "LabelOutsideThePaneSelectsItsPosition", 0.0f, { down(40, 35) }, { 1.0f / 3.0f, 1.0f / 3.0f } },
};

INSTANTIATE_TEST_SUITE_P(SlideSwitches, SlideSwitchTest, ::testing::ValuesIn(kSwitchCases),
    [](const auto& info) { return std::string(info.param.name); });

// The pane is offset from the origin to show that handle and hit points are in the same
// coordinates as its rectangle: at 0.5 the handle starts at 10 + 0.5 * 80 = 50. The orientation, 5
// or 10, follows from the rectangle's shape, since none is passed in.
TEST(SliderGeometryTest, HandleAtTheValueAndHitParts)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    OSlider s(nullptr, { 10, 5, 110, 25 }, 0);
    EXPECT_EQ(s.getOrientation(), 5);
    EXPECT_EQ(s.getTravel(), 80);
    s.setValue(0.5f);
    ORect h;
    s.getHandleRect(h);
    EXPECT_EQ(h, (ORect { 50, 5, 70, 25 }));
    EXPECT_EQ(s.hitPart(event, { 60, 10 }, 1, 0, 0), OSlider::kHitHandle);
    EXPECT_EQ(s.hitPart(event, { 20, 10 }, 1, 0, 0), OSlider::kHitTrack);
    EXPECT_EQ(s.hitPart(event, { 5, 10 }, 1, 0, 0), OSlider::kHitNone);
    OSlider v(nullptr, { 0, 0, 20, 100 }, 0);
    EXPECT_EQ(v.getOrientation(), 10);
    v.setValue(1.0f);
    v.getHandleRect(h);
    EXPECT_EQ(h, (ORect { 0, 0, 20, 20 }));
}

struct FrameCase {
    const char* name;
    float value;
    int32_t frame;
};

class AnimSliderFrameTest : public ::testing::TestWithParam<FrameCase> { };

// A 10-frame strip (the harness's coded knob strip, first ten frames).
TEST_P(AnimSliderFrameTest, ShowsTruncatedValueTimesCount)
{
    OCairoOffscreenCanvasImp imp(60, 60);
    OOnscreenCanvas canvas(&imp);
    OBitmap strip(new OCairoBitmapImp(&harnessResources(), "HARNESS_CODED_KNOB.png"));
    OAnimSlider s(nullptr, { 0, 0, 48, 48 }, 0);
    s.setStrip(&strip, 10, 48, {});
    s.setValue(GetParam().value);
    s.draw(canvas, 0);
    // The drawing has to be flushed before the image is read.
    imp.getPainter().flush();
    // The centre of the 48 x 48 frame.
    const uint32_t p = imp.image().pixel(24, 24);
    // The mask drops the alpha byte; the remaining colour encodes the frame's index.
    EXPECT_EQ(qb::draw::frameCodeIndex(p & 0xFFFFFFu), GetParam().frame);
}

// 0.099 * 10 = 0.99 truncates to 0, and 1.0 * 10 = 10 is held at the last frame, 9. 0.9f lies
// slightly below 0.9: multiplied in float it rounds to 9, but plain truncation of a double product
// would give 8.
const FrameCase kAnimSliderFrames[] = {
    { "Zero", 0.0f, 0 },
    { "JustBelowATenth", 0.099f, 0 },
    { "NineTenths", 0.9f, 9 },
    { "OneIsTheLastFrame", 1.0f, 9 },
};

INSTANTIATE_TEST_SUITE_P(Frames, AnimSliderFrameTest, ::testing::ValuesIn(kAnimSliderFrames),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
