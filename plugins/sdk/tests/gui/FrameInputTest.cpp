// The frame's window procedure over the offscreen window, with input injected as the window
// system reports it: double clicks, capture, leave requests, the wheel, cursors, mouse-over
// routing, keys and focus, geometry, the paint cycle, and a window destroyed under the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarControl.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/OffscreenFrameWindow.h"
#include "sdk/gui/VSTGUIEditorInterface.h"

namespace Kolvarden {
namespace {

// Both the log and the expected strings of the double-click rows go through this, so their
// coordinates are formatted alike.
std::string point(const CPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Logs its mouse, wheel and key calls with the button bits; answers as configured.
class LogView : public CView {
public:
    // The log is held by reference and shared by the views of a test, so one list shows the order
    // of calls across views. It has to outlive the view.
    LogView(std::vector<std::string>& log, std::string name, const CRect& size,
        CMouseEventResult downAnswer = kMouseEventHandled)
        : CView(size)
        , log_(log)
        , name_(std::move(name))
        , downAnswer_(downAnswer)
    {
    }
    // Clears the dirty flag itself once the fill is done, as the base class's draw is not called.
    // The fill colour is what the paint test later reads back from the image.
    void draw(CDrawContext* context) override
    {
        context->setFillColor(color);
        context->drawRect(size_, kDrawFilled);
        setDirty(false);
    }
    // The configured answer decides about capture: a handled press makes the frame capture the
    // pointer, kMouseEventNotHandled does not.
    CMouseEventResult handleMouseDown(CPoint& where, const CButtonState& b) override
    {
        add("down", where, b);
        return downAnswer_;
    }
    CMouseEventResult handleMouseUp(CPoint& where, const CButtonState& b) override
    {
        add("up", where, b);
        return kMouseEventHandled;
    }
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& b) override
    {
        add("move", where, b);
        return kMouseEventHandled;
    }
    CMouseEventResult handleMouseEnter(CPoint& where, const CButtonState& b) override
    {
        add("enter", where, b);
        return kMouseEventHandled;
    }
    CMouseEventResult handleMouseLeave(CPoint& where, const CButtonState& b) override
    {
        add("leave", where, b);
        return kMouseEventHandled;
    }
    // The distance is cut to a whole number for the log, so one notch reads as 1 or -1.
    bool handleWheel(const CPoint&, float distance, const CButtonState& b) override
    {
        log_.push_back(name_ + " wheel " + std::to_string(int(distance)) + " b" + std::to_string(b));
        return true;
    }
    // Logs the key even when it refuses it. The 1 or -1 comes back as the result of the frame's
    // own handleKeyDown.
    int32 handleKeyDown(const VstKeyCode& key) override
    {
        log_.push_back(name_ + " key " + std::to_string(key.character));
        return takesKeys ? 1 : -1;
    }
    void takeFocus() override { log_.push_back(name_ + " focus"); }

    CColor color { 10, 200, 10, 255 };
    bool takesKeys = false;

private:
    // The button bits are printed in decimal: b2 is the left button, and b1026 is 2 + 1024, the
    // left button with the double-click bit.
    void add(const char* what, const CPoint& p, CButtonState b)
    {
        log_.push_back(name_ + " " + what + " " + point(p) + " b" + std::to_string(b));
    }
    std::vector<std::string>& log_;
    std::string name_;
    CMouseEventResult downAnswer_;
};

class FrameInputTest : public testing::Test {
protected:
    // The views lie side by side with a gap from x 50 to 60. The left one handles presses and the
    // right one refuses them, which gives the tests one view that captures and one that does not.
    FrameInputTest()
    {
        frame_ = new CFrame(CRect(0, 0, 120, 80), reinterpret_cast<void*>(1), &editor_, &platform_);
        window_ = platform_.lastWindow();
        left_ = new LogView(log_, "left", CRect(10, 10, 50, 50));
        right_ = new LogView(log_, "right", CRect(60, 10, 100, 50), kMouseEventNotHandled);
        frame_->addChild(left_);
        frame_->addChild(right_);
    }
    // The frame is released before the log, platform and editor members are destroyed, since it
    // and its views refer to them.
    ~FrameInputTest() override { frame_->release(); }

    // state is the mask from before the event, so a press does not yet contain its own button. Two
    // presses with the default time are 0 ms apart and can pair as a double click; pass a later
    // time to keep them separate.
    void press(int32 x, int32 y, int32 button = 1, uint32 time = 1000, uint32 state = 0)
    {
        window_->inject({ PointerEvent::kPress, x, y, button, state, time });
    }
    // The default state 0x100 says that button 1 was still held just before the release. The view
    // nevertheless gets b0, because the released button is taken out.
    void release(int32 x, int32 y, int32 button = 1, uint32 time = 1010, uint32 state = 0x100)
    {
        window_->inject({ PointerEvent::kRelease, x, y, button, state, time });
    }
    void move(int32 x, int32 y, uint32 state = 0)
    {
        window_->inject({ PointerEvent::kMotion, x, y, 0, state, 0 });
    }
    void leave(int32 x, int32 y) { window_->inject({ PointerEvent::kLeave, x, y, 0, 0, 0 }); }
    // Empties the log as it returns it, so the next expectation sees just the calls made after
    // this one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }

    VSTGUIEditorInterface editor_;
    OffscreenFramePlatform platform_;
    OffscreenFrameWindow* window_ = nullptr;
    CFrame* frame_ = nullptr;
    LogView* left_ = nullptr;
    LogView* right_ = nullptr;
    std::vector<std::string> log_;
};

// button2 is the window system's button number, and gapMs runs from the first press to the second,
// not from the release between them.
struct ClickRow {
    const char* name;
    int32 button2;
    int32 dx;
    int32 dy;
    uint32 gapMs;
    bool doubleClick;
};

class DoubleClicks : public FrameInputTest, public testing::WithParamInterface<ClickRow> { };

TEST_P(DoubleClicks, SecondPressCarriesTheBitOnlyWhenCloseInTimeAndPlace)
{
    const ClickRow& r = GetParam();
    // Any number other than 1 is expected as the right button, so a row can use just 1 or 3 here.
    const int32 b2 = r.button2 == 1 ? kLButton : kRButton;
    press(20, 20, 1, 1000);
    release(20, 20, 1, 1050);
    // Throws away the first press and its release, so that entry 0 below is the second press.
    take();
    press(20 + r.dx, 20 + r.dy, r.button2, 1000 + r.gapMs);
    const std::string expected = "left down " + point({ 20 + r.dx, 20 + r.dy }) + " b"
        + std::to_string(b2 | (r.doubleClick ? kDoubleClick : 0));
    EXPECT_EQ(take().at(0), expected);
}

// Both limits are inclusive: 500 ms still pairs and 501 does not; an offset of 2 pixels on both
// axes pairs and 3 on one axis does not.
const ClickRow kClickRows[] = {
    { "quick", 1, 0, 0, 300, true },
    { "at the time limit", 1, 0, 0, 500, true },
    { "too late", 1, 0, 0, 501, false },
    { "two pixels off", 1, 2, -2, 100, true },
    { "three pixels off", 1, 3, 0, 100, false },
    { "other button", 3, 0, 0, 100, false },
};
INSTANTIATE_TEST_SUITE_P(Rows, DoubleClicks, testing::ValuesIn(kClickRows), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

// A double click uses up its pair. The press at 1200 comes only 100 ms after the one at 1100 but
// is plain again, and the one at 1300 then pairs with it.
TEST_F(FrameInputTest, AThirdQuickPressStartsANewPair)
{
    for (uint32 t : { 1000u, 1100u, 1200u, 1300u }) {
        press(20, 20, 1, t);
        release(20, 20, 1, t + 10);
    }
    std::vector<std::string> downs;
    for (const std::string& s : take())
        if (s.find(" down ") != std::string::npos)
            downs.push_back(s);
    EXPECT_EQ(downs,
        (std::vector<std::string> {
            "left down 20,20 b2", "left down 20,20 b1026", "left down 20,20 b2", "left down 20,20 b1026" }));
}

TEST_F(FrameInputTest, OnlyAHandledPressCapturesAndEveryReleaseEndsIt)
{
    press(20, 20);
    EXPECT_TRUE(window_->hasCapture());
    // Captured: moves far outside still reach the pressed view, in its parent's coordinates.
    move(300, -40, 0x100);
    release(300, -40);
    EXPECT_FALSE(window_->hasCapture());
    EXPECT_EQ(take(),
        (std::vector<std::string> { "left down 20,20 b2", "left move 300,-40 b2", "left up 300,-40 b0" }));

    press(70, 20); // the right view does not handle presses
    EXPECT_FALSE(window_->hasCapture());
    press(20, 20);
    EXPECT_TRUE(window_->hasCapture());
    // The state 0x500 is 0x100 + 0x400, buttons 1 and 3 both held. Capture ends although the left
    // button, which began it, is not the one released.
    release(200, 200, 3, 1020, 0x500); // any button's release
    EXPECT_FALSE(window_->hasCapture());
}

TEST_F(FrameInputTest, ModifiersAndButtonsBecomeToolkitBits)
{
    // Right button with Shift, Control and Alt held: the state before the press lacks the button.
    press(20, 20, 3, 1000, 1 | 4 | 8);
    EXPECT_EQ(take().at(0), "left down 20,20 b" + std::to_string(kRButton | kShift | kControl | kAlt));
    release(20, 20, 3, 1010, 0x400);
    take();
    press(20, 20, 8, 5000);
    EXPECT_EQ(take().at(0), "left down 20,20 b" + std::to_string(kButton4));
    release(20, 20, 8, 5010, 0);
    // The wheel carries only the modifiers; the horizontal wheel is not taken.
    window_->inject({ PointerEvent::kPress, 20, 20, 4, 0x200 | 1, 0 });
    // Button 4 is one step up and button 5 one step down. In the first event the held-button bit
    // 0x200 is dropped and Shift alone remains, which is the 16 in "b16".
    window_->inject({ PointerEvent::kPress, 20, 20, 5, 0, 0 });
    window_->inject({ PointerEvent::kPress, 20, 20, 6, 0, 0 });
    window_->inject({ PointerEvent::kPress, 20, 20, 7, 0, 0 });
    std::vector<std::string> wheels;
    for (const std::string& s : take())
        if (s.find("wheel") != std::string::npos)
            wheels.push_back(s);
    EXPECT_EQ(wheels, (std::vector<std::string> { "left wheel 1 b16", "left wheel -1 b0" }));
}

// The wheel event arrives between press and release, while the left view has the capture, and must
// not be logged by either view.
TEST_F(FrameInputTest, TheWheelIsIgnoredWhileAViewHoldsThePress)
{
    press(20, 20);
    window_->inject({ PointerEvent::kPress, 20, 20, 4, 0x100, 0 });
    release(20, 20);
    for (const std::string& s : take())
        EXPECT_EQ(s.find("wheel"), std::string::npos) << s;
}

// The first move asks the window for a leave event, and crossing from left to right does not ask
// again. The delivered leave uses the request up, so the move to 21,21 makes the second one.
TEST_F(FrameInputTest, OneLeaveRequestPerEntry)
{
    move(20, 20);
    move(22, 20);
    move(70, 20);
    EXPECT_EQ(window_->leaveRequests(), 1);
    EXPECT_TRUE(frame_->isMouseTracking());
    leave(130, 20);
    EXPECT_FALSE(frame_->isMouseTracking());
    move(21, 21);
    EXPECT_EQ(window_->leaveRequests(), 2);
    // Entering a view gives enter, not move; later moves give moves with no buttons.
    EXPECT_EQ(take(),
        (std::vector<std::string> { "left enter 20,20 b0", "left move 22,20 b0", "left leave 70,20 b0",
            "right enter 70,20 b0", "right leave 130,20 b0", "left enter 21,21 b0" }));
}

TEST_F(FrameInputTest, ALeaveWithoutARequestOrFromAChildCrossingIsDropped)
{
    leave(130, 20);
    move(20, 20);
    take();
    // The trailing false marks the crossing kind of leave. It neither reaches the left view nor
    // ends the tracking, so the request already made still stands.
    window_->inject({ PointerEvent::kLeave, 130, 20, 0, 0, 0, false });
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(frame_->isMouseTracking());
}

// While the left view holds the press, the leave at 200,20 keeps the tracking on; the release then
// ends it. The last log entry being the release shows that no leave call follows it.
TEST_F(FrameInputTest, ALeaveDuringCaptureWaitsForTheRelease)
{
    move(20, 20);
    press(20, 20);
    leave(200, 20);
    EXPECT_TRUE(frame_->isMouseTracking());
    release(200, 20);
    EXPECT_FALSE(frame_->isMouseTracking());
    const std::vector<std::string> log = take();
    EXPECT_EQ(log.back(), "left up 200,20 b0");
}

struct CursorRow {
    int32 type;
    CursorShape shape;
};

class Cursors : public FrameInputTest, public testing::WithParamInterface<CursorRow> { };

TEST_P(Cursors, TypesMapToShapesAndUnknownOnesRestoreTheFirstCursor)
{
    // Has to come before the frame's first setCursor, because the frame goes back to the cursor it
    // found then. That is why unknown types such as -1 expect kSizeAll.
    window_->setCursor(CursorShape::kSizeAll); // what was shown before the frame set any
    frame_->setCursor(GetParam().type);
    EXPECT_EQ(window_->cursor(), GetParam().shape);
}

const CursorRow kCursorRows[] = {
    { 0, CursorShape::kSizeAll },
    { 1, CursorShape::kWait },
    { 2, CursorShape::kSizeWE },
    { 3, CursorShape::kSizeNS },
    { 4, CursorShape::kSizeAll },
    { 5, CursorShape::kSizeNESW },
    { 6, CursorShape::kSizeNWSE },
    { 7, CursorShape::kSizeAll },
    { 8, CursorShape::kNo },
    { 9, CursorShape::kHand },
    { 10, CursorShape::kSizeAll },
    { -1, CursorShape::kSizeAll },
};
// Adding 1 keeps the minus sign of type -1 out of the name, where googletest does not allow it: -1
// becomes "type0" and 9 becomes "type10".
INSTANTIATE_TEST_SUITE_P(Rows, Cursors, testing::ValuesIn(kCursorRows),
    [](const auto& info) { return "type" + std::to_string(info.param.type + 1); });

TEST_F(FrameInputTest, EveryMoveBringsBackTheArrowUnlessAViewSetsAnother)
{
    frame_->setCursor(9);
    EXPECT_EQ(window_->cursor(), CursorShape::kHand);
    move(20, 20);
    EXPECT_EQ(window_->cursor(), CursorShape::kArrow);
    // Type 7 has no shape of its own, so it must not bring the hand back.
    frame_->setCursor(7);
    EXPECT_EQ(window_->cursor(), CursorShape::kArrow);
}

TEST_F(FrameInputTest, NothingIsPaintedWithoutDamageAndManyChangesCostOnePaint)
{
    // The first full paint has to be done before the count is taken, or it would be mistaken for a
    // paint caused by idle.
    window_->processEvents(); // the first full paint
    const int before = window_->paintCount();
    frame_->idle();
    window_->processEvents();
    EXPECT_EQ(window_->paintCount(), before);

    left_->color = { 200, 0, 0, 255 };
    left_->setDirty(true);
    right_->setDirty(true);
    EXPECT_EQ(window_->paintCount(), before); // nothing until the tick
    frame_->idle();
    EXPECT_EQ(window_->paintCount(), before + 1);
    // The two damaged views, 10 to 50 and 60 to 100 across, are presented as one rectangle that
    // encloses both, with the gap between them.
    EXPECT_EQ(window_->presented().back(), CRect(10, 10, 100, 50));
    window_->image().flush();
    EXPECT_EQ(window_->image().color(30, 30), (qb::draw::Color { 200, 0, 0, 255 }));
    EXPECT_EQ(window_->image().color(5, 5), (qb::draw::Color { 0, 0, 0, 255 }));
}

// Asking for the size the frame already has returns false. A real change shows at once in the
// bounds, the window's image and the reported size. The position can be read but not set.
TEST_F(FrameInputTest, ResizeAndGeometryFollowTheWindow)
{
    EXPECT_FALSE(frame_->resizeWindow(120, 80));
    EXPECT_TRUE(frame_->resizeWindow(160, 90));
    EXPECT_EQ(frame_->bounds(), CRect(0, 0, 160, 90));
    EXPECT_EQ(window_->image().width(), 160);
    CRect parent;
    ASSERT_TRUE(frame_->getSize(parent));
    EXPECT_EQ(parent, CRect(0, 0, 160, 90));
    int32 x = -1, y = -1;
    EXPECT_TRUE(frame_->getPosition(x, y));
    EXPECT_FALSE(frame_->setPosition(5, 5));
}

TEST_F(FrameInputTest, AWindowDestroyedUnderTheFrameLeavesItClosedAndInert)
{
    press(20, 20);
    // Destroyed in the middle of a captured press, so the frame has to let go of the press as well
    // as the window.
    window_->destroy();
    EXPECT_FALSE(frame_->isOpen());
    EXPECT_EQ(frame_->getParentWindow(), nullptr);
    EXPECT_FALSE(frame_->resizeWindow(200, 200));
    CRect r;
    EXPECT_FALSE(frame_->getSize(r));
    left_->setDirty(true);
    const int paints = window_->paintCount();
    frame_->idle();
    EXPECT_EQ(window_->paintCount(), paints);
    // Without a window idle paints nothing, so draw never runs and the flag stays set.
    EXPECT_TRUE(left_->isDirty());
    release(20, 20); // a late event of a dead window reaches nothing
    EXPECT_EQ(take(), (std::vector<std::string> { "left down 20,20 b2" }));
}

// Just a and b ask for the focus, so Tab goes from a to b, Shift+Tab goes back, and Tab from b
// finds no further view: it returns -1 and leaves no focus. An ordinary key returns whatever the
// focus view answers.
TEST_F(FrameInputTest, KeysGoToTheFocusViewAndTabMovesTheFocus)
{
    auto* a = new LogView(log_, "a", CRect(0, 60, 10, 70));
    auto* b = new LogView(log_, "b", CRect(20, 60, 30, 70));
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    frame_->addChild(a);
    frame_->addChild(b);
    frame_->setFocusView(a);
    VstKeyCode tab;
    tab.virt = 2;
    EXPECT_EQ(frame_->handleKeyDown(tab), 1);
    EXPECT_EQ(frame_->getFocusView(), b);
    tab.modifier = 1; // Shift: backwards
    EXPECT_EQ(frame_->handleKeyDown(tab), 1);
    EXPECT_EQ(frame_->getFocusView(), a);
    VstKeyCode letter;
    letter.character = 'x';
    EXPECT_EQ(frame_->handleKeyDown(letter), -1);
    // The same key now returns 1, which shows that the result comes from the view and not from the
    // frame.
    a->takesKeys = true;
    EXPECT_EQ(frame_->handleKeyDown(letter), 1);
    // Tab past the last view clears the focus.
    frame_->setFocusView(b);
    tab.modifier = 0;
    EXPECT_EQ(frame_->handleKeyDown(tab), -1);
    EXPECT_EQ(frame_->getFocusView(), nullptr);
}

TEST_F(FrameInputTest, AModalViewTakesEveryPress)
{
    auto* modal = new LogView(log_, "modal", CRect(0, 0, 20, 20));
    ASSERT_TRUE(frame_->setModalView(modal));
    press(30, 30); // over the left view, outside the modal one
    EXPECT_FALSE(window_->hasCapture());
    // The later time keeps this press apart from the one at 1000, and it lies inside the modal
    // view, which handles it and so gets the capture.
    press(5, 5, 1, 5000);
    EXPECT_TRUE(window_->hasCapture());
    EXPECT_EQ(take(), (std::vector<std::string> { "modal down 5,5 b2" }));
    // The modal view is taken off the frame before it is released, so the frame holds no pointer
    // to a deleted view. setModalView leaves this reference with the caller.
    EXPECT_TRUE(frame_->setModalView(nullptr));
    modal->release();
}

TEST_F(FrameInputTest, AFrameWithoutAParentHasNoWindow)
{
    CFrame* lone = new CFrame(CRect(0, 0, 10, 10), nullptr, &editor_, &platform_);
    EXPECT_EQ(lone->getPlatformWindow(), nullptr);
    EXPECT_EQ(lone->getWindowHandle(), nullptr);
    EXPECT_FALSE(lone->enableDropTarget(true));
    // The one window counted is the fixture's own; the frame without a parent added none.
    EXPECT_EQ(platform_.windowsMade(), 1);
    lone->release();
}

TEST_F(FrameInputTest, ADragAcrossTheBarEditsItOnce)
{
    // Records the edit calls in order, so a repeated begin or end during the drag would show up as
    // an extra entry.
    struct Recorder : VSTGUIEditorInterface {
        void beginEdit(int32 tag) override { calls.push_back("begin " + std::to_string(tag)); }
        void endEdit(int32 tag) override { calls.push_back("end " + std::to_string(tag)); }
        std::vector<std::string> calls;
    } editor;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 20), reinterpret_cast<void*>(1), &editor, &platform_);
    // Read after the second frame is made, because lastWindow then gives that frame's window and
    // no longer the fixture's.
    OffscreenFrameWindow* window = platform_.lastWindow();
    auto* bar = new BarControl(CRect(0, 0, 100, 20), nullptr, 7);
    frame->addChild(bar);
    window->inject({ PointerEvent::kPress, 10, 5, 1, 0, 100 });
    window->inject({ PointerEvent::kMotion, 150, 5, 0, 0x100, 120 }); // beyond the window
    window->inject({ PointerEvent::kRelease, 150, 5, 1, 0x100, 140 });
    // The pointer ends at x 150 on a bar 100 wide, and the value is held at 1 instead of growing
    // past it.
    EXPECT_FLOAT_EQ(bar->getValue(), 1.0f);
    EXPECT_EQ(editor.calls, (std::vector<std::string> { "begin 7", "end 7" }));
    frame->idle();
    window->image().flush();
    // x 95 is near the right end, so the bar colour there shows that the full value was painted.
    EXPECT_EQ(window->image().color(95, 10).argb(), BarControl::kBar.argb());
    // Released here because this frame points to the local editor, which is gone when the test
    // body ends.
    frame->release();
}

} // namespace
} // namespace Kolvarden
