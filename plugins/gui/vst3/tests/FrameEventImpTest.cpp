// The editor's events on a frame's window (an offscreen one): buttons and modifier keys as the
// window reports them, the pointer and whether it is inside, the cursor shapes, hiding and
// moving the pointer.
#include <gtest/gtest.h>

#include "gui/platform/OEvent.h"
#include "gui/vst3/FrameEventImp.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/FrameInput.h"
#include "sdk/gui/OffscreenFrameWindow.h"

namespace qb::test {
namespace {

using namespace Kolvarden;
using Kolvarden::Vst::FrameEventImp;

// Drives a FrameEventImp through the OEvent that wraps it, against a 100 by 50 frame whose window
// lives in an offscreen platform. A test injects pointer motion into the window or calls a setter
// on the event, then compares what the event reports or what the window recorded. Each test builds
// its own imp on the shared frame, so state passes between the two sides only through the frame
// and its window.
class FrameEventImpTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new CFrame(CRect(0, 0, 100, 50), reinterpret_cast<void*>(1), nullptr, &platform_);
        window_ = platform_.lastWindow();
        // A fatal failure here keeps the test body from running, so the tests use the window
        // without checking it again.
        ASSERT_NE(window_, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the platform still exists when the frame
    // is released.
    void TearDown() override { frame_->release(); }
    // The pointer at (x, y) with an X state mask.
    void pointer(int32 x, int32 y, uint32 state = 0)
    {
        PointerEvent e;
        e.kind = PointerEvent::kMotion;
        e.x = x;
        e.y = y;
        e.state = state;
        window_->inject(e);
    }

    OffscreenFramePlatform platform_;
    CFrame* frame_ = nullptr;
    OffscreenFrameWindow* window_ = nullptr;
};

struct StateCase {
    const char* name;
    uint32 state;
    // Bit 0 is left, bit 1 middle and bit 2 right: the state's bits 8 to 10 moved down, so 0x300
    // gives 3.
    OMouseButtons buttons;
    // Shift is 1, control 2 and alt 4, while the window's state has them at 1, 4 and 8.
    OModifierKeys modifiers;
};

class FrameEventStateTest : public FrameEventImpTest, public testing::WithParamInterface<StateCase> { };

TEST_P(FrameEventStateTest, ButtonsAndModifiersComeFromTheWindowsState)
{
    pointer(10, 10, GetParam().state);
    FrameEventImp imp(frame_);
    OEvent event(&imp);
    EXPECT_EQ(event.getMouseButtons(), GetParam().buttons);
    EXPECT_EQ(event.getModifiers(), GetParam().modifiers);
}

INSTANTIATE_TEST_SUITE_P(States, FrameEventStateTest,
    testing::Values(StateCase { "Nothing", 0, 0, 0 }, StateCase { "Left", 0x100, 1, 0 },
        StateCase { "LeftAndMiddle", 0x300, 3, 0 }, StateCase { "Right", 0x400, 4, 0 },
        StateCase { "ShiftControlAlt", 1 | 4 | 8, 0, 1 | 2 | 4 },
        StateCase { "RightWithControl", 0x400 | 4, 4, 2 }),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(FrameEventImpTest, ThePointerIsInsideOnlyWithinTheFrame)
{
    FrameEventImp imp(frame_);
    OEvent event(&imp);
    event.setOffset({ 10, 5 });
    pointer(40, 20);
    OPoint p;
    // The offset is subtracted from the window's point: 40 - 10 and 20 - 5.
    EXPECT_EQ(event.getMousePosition(p), (OPoint { 30, 15 }));
    EXPECT_TRUE(event.isMouseInside());
    // The right edge is exclusive, so x = 100 is already outside. Less the offset it would be 90,
    // within the width, so the test is made on the frame's point and not the local one.
    pointer(100, 20);
    event.getMousePosition(p);
    EXPECT_FALSE(event.isMouseInside());
}

TEST_F(FrameEventImpTest, TheHandIsTheOnlyCursorButTheArrow)
{
    FrameEventImp imp(frame_);
    OEvent event(&imp);
    event.setCursor(kOCursorHand);
    EXPECT_EQ(window_->cursor(), CursorShape::kHand);
    event.setCursor(2);
    EXPECT_EQ(window_->cursor(), CursorShape::kArrow);
    // Back to the hand first, so that the arrow checked below can only come from setArrowCursor.
    event.setCursor(kOCursorHand);
    event.setArrowCursor();
    EXPECT_EQ(window_->cursor(), CursorShape::kArrow);
}

TEST_F(FrameEventImpTest, TheCursorHidesAndMovesToALocalPoint)
{
    FrameEventImp imp(frame_);
    OEvent event(&imp);
    event.hideCursor();
    EXPECT_TRUE(window_->isPointerHidden());
    event.setOffset({ 20, 10 });
    event.setMousePosition({ 5, 5 });
    EXPECT_EQ(window_->pointerPosition(), (CPoint { 25, 15 }));
    // The offset is added before the limits apply: 100020 becomes 65535 and -99990 becomes -65536.
    event.setMousePosition({ 100000, -100000 });
    EXPECT_EQ(window_->pointerPosition(), (CPoint { 65535, -65536 }));
    event.showCursor();
    EXPECT_FALSE(window_->isPointerHidden());
}

TEST_F(FrameEventImpTest, WithoutAWindowNothingIsPressedOrInside)
{
    // The frame outlives its window here, and the imp is built only afterwards.
    window_->destroy();
    FrameEventImp imp(frame_);
    OEvent event(&imp);
    OPoint p;
    EXPECT_EQ(event.getMousePosition(p), (OPoint {}));
    EXPECT_FALSE(event.isMouseInside());
    EXPECT_EQ(event.getMouseButtons(), 0);
    // Has no result to check; the call must simply return without a window.
    event.setMousePosition({ 3, 3 });
    EXPECT_EQ(event.getDoubleClickTime(), FrameInput::kDoubleClickMs);
}

} // namespace
} // namespace qb::test
