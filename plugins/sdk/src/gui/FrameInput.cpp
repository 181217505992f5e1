/*
 * Translates pointer events, repaint requests and the window's destruction into calls on the
 * frame. A press goes through the double-click check, and whether the frame handles it decides if
 * the window captures the pointer. The release ends that capture and delivers a leave that was
 * held back meanwhile. The last press and the pending leave are the state kept between events.
 */
#include "sdk/gui/FrameInput.h"

#include <cstdlib>

#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/FrameWindow.h"

namespace Kolvarden {

namespace {
constexpr uint32 kShiftMask = 1;
constexpr uint32 kControlMask = 4;
constexpr uint32 kAltMask = 8;
constexpr uint32 kButton1Mask = 0x100;
constexpr uint32 kButton2Mask = 0x200;
constexpr uint32 kButton3Mask = 0x400;
// Two presses at most this far apart (in each direction) make a double click.
constexpr int32 kDoubleClickDistance = 2;

CButtonState modifiersOf(uint32 state)
{
    CButtonState b = 0;
    if (state & kShiftMask)
        b |= kShift;
    if (state & kControlMask)
        b |= kControl;
    if (state & kAltMask)
        b |= kAlt;
    return b;
}
} // namespace

FrameInput::FrameInput(CFrame& frame, FrameWindow& window)
    : frame_(frame)
    , window_(window)
{
}

// Button 2 is the middle one and button 3 the right, so a state of 0x401 becomes kRButton |
// kShift.
CButtonState FrameInput::buttonsOfState(uint32 state)
{
    CButtonState b = modifiersOf(state);
    if (state & kButton1Mask)
        b |= kLButton;
    if (state & kButton2Mask)
        b |= kMButton;
    if (state & kButton3Mask)
        b |= kRButton;
    return b;
}

// Buttons 4 to 7 give 0, which is how pointer() drops the releases of wheel notches and the
// presses of the horizontal wheel.
CButtonState FrameInput::buttonOf(int32 button) const
{
    switch (button) {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    case 8:
        return kButton4;
    case 9:
        return kButton5;
    default:
        return 0;
    }
}

void FrameInput::pointer(const PointerEvent& e)
{
    CPoint where { e.x, e.y };
    switch (e.kind) {
    case PointerEvent::kPress: {
        if (e.button == 4 || e.button == 5) {
            // One notch of the wheel; it carries only the modifiers.
            frame_.handleWheel(where, e.button == 4 ? 1.0f : -1.0f, modifiersOf(e.state));
            return;
        }
        const CButtonState button = buttonOf(e.button);
        if (!button)
            return; // the horizontal wheel is not taken
        // The state is the one before the press: the pressed button joins it.
        CButtonState buttons = buttonsOfState(e.state) | button;
        const Click& last = lastClick_;
        // A press at (10, 10) followed by one at (12, 8) still pairs, while (13, 10) does not. The
        // button must match too, and the time gap may equal kDoubleClickMs.
        if (last.valid && last.button == e.button && e.timeMs - last.timeMs <= kDoubleClickMs
            && std::abs(e.x - last.x) <= kDoubleClickDistance
            && std::abs(e.y - last.y) <= kDoubleClickDistance) {
            buttons |= kDoubleClick;
            lastClick_.valid = false; // a third click starts a new pair
        } else {
            lastClick_ = { true, e.button, e.x, e.y, e.timeMs };
        }
        const bool handled = frame_.handleMouseDown(where, buttons) == kMouseEventHandled;
        window_.setCapture(handled);
        return;
    }
    case PointerEvent::kRelease: {
        const CButtonState button = buttonOf(e.button);
        if (!button)
            return;
        // The state still holds the button being released, so it is masked out.
        frame_.handleMouseUp(where, buttonsOfState(e.state) & ~button);
        window_.setCapture(false);
        if (leaveWhileCaptured_) {
            leaveWhileCaptured_ = false;
            // The mouse-up handler may have closed the window or ended tracking, so both are
            // checked again. The late leave carries the pointer's present position, not that of
            // the release.
            if (window_.exists() && frame_.isMouseTracking()) {
                CPoint at = window_.pointerPosition();
                frame_.handleMouseLeave(at, window_.pointerButtons());
            }
        }
        return;
    }
    case PointerEvent::kEnter:
        if (!e.normalCrossing)
            return;
        // Coming back in before the release cancels the held-back leave, and the entry then counts
        // as a move.
        leaveWhileCaptured_ = false;
        [[fallthrough]];
    case PointerEvent::kMotion:
        // The class cursor comes back on every move unless a view sets another one.
        window_.setCursor(CursorShape::kArrow);
        frame_.handleMouseMove(where, buttonsOfState(e.state));
        return;
    case PointerEvent::kLeave:
        if (!e.normalCrossing || !frame_.isMouseTracking())
            return;
        if (window_.hasCapture()) {
            // Captured moves still arrive; the leave waits for the release.
            leaveWhileCaptured_ = true;
            return;
        }
        frame_.handleMouseLeave(where, buttonsOfState(e.state));
        return;
    }
}

void FrameInput::paint(const CRect& r)
{
    if (r.isEmpty())
        return;
    CDrawContext* context = frame_.createDrawContext();
    if (!context)
        return;
    frame_.drawRect(context, r);
    context->release();
    window_.present({ r.left, r.top, r.right, r.bottom });
}

void FrameInput::destroyed()
{
    leaveWhileCaptured_ = false;
    frame_.windowDestroyed();
}

} // namespace Kolvarden
