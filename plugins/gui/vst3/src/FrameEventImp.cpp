/*
 * Answers an editor's questions about pointer, buttons, modifier keys and time from the window
 * behind a CFrame, and passes cursor changes back to that window. The window is looked up anew on
 * each call that needs it. With no frame, or a window that has gone, queries give zero values and
 * cursor calls do nothing.
 */
#include "gui/vst3/FrameEventImp.h"

#include "sdk/gui/CFrame.h"
#include "sdk/gui/FrameInput.h"

namespace Kolvarden::Vst {

namespace {

FrameWindow* windowOf(CFrame* frame)
{
    // A window object that no longer exists counts as none, so callers need a single null test.
    FrameWindow* w = frame != nullptr ? frame->getPlatformWindow() : nullptr;
    return w != nullptr && w->exists() ? w : nullptr;
}

} // namespace

void FrameEventImp::getMousePosition(OPoint& point)
{
    FrameWindow* w = windowOf(frame_);
    if (w == nullptr) {
        point = {};
        inside_ = false;
        return;
    }
    const CPoint p = w->pointerPosition();
    point = { p.x, p.y };
    const CRect& size = frame_->bounds();
    // The far edges are outside: in a frame 200 wide, x = 199 is inside and x = 200 is not. The
    // point itself is reported either way.
    inside_ = p.x >= 0 && p.y >= 0 && p.x < size.width() && p.y < size.height();
}

OMouseButtons FrameEventImp::getMouseButtons()
{
    FrameWindow* w = windowOf(frame_);
    if (w == nullptr)
        return 0;
    const CButtonState s = w->pointerButtons();
    // The window system reports logical buttons: a swap is applied already.
    return detail::mouseButtonsOf((s & kLButton) != 0, (s & kMButton) != 0, (s & kRButton) != 0, false);
}

OModifierKeys FrameEventImp::getModifiers()
{
    FrameWindow* w = windowOf(frame_);
    if (w == nullptr)
        return 0;
    const CButtonState s = w->pointerButtons();
    OModifierKeys m = 0;
    if (s & kShift)
        m |= kOModShift;
    if (s & kControl)
        m |= kOModControl;
    if (s & kAlt)
        m |= kOModAlt;
    return m;
}

uint32_t FrameEventImp::getTicks()
{
    // Needs the frame but no window, so time goes on while the window is missing.
    return frame_ != nullptr ? frame_->getTicks() : 0;
}

uint32_t FrameEventImp::getDoubleClickTime()
{
    return FrameInput::kDoubleClickMs;
}

void FrameEventImp::setArrowCursor()
{
    if (FrameWindow* w = windowOf(frame_))
        w->setCursor(CursorShape::kArrow);
}

void FrameEventImp::setCursor(OCursorKind kind)
{
    if (FrameWindow* w = windowOf(frame_))
        w->setCursor(kind == kOCursorHand ? CursorShape::kHand : CursorShape::kArrow);
}

void FrameEventImp::showCursor()
{
    if (FrameWindow* w = windowOf(frame_))
        w->setPointerHidden(false);
}

void FrameEventImp::hideCursor()
{
    if (FrameWindow* w = windowOf(frame_))
        w->setPointerHidden(true);
}

void FrameEventImp::setMousePosition(const OPoint& point)
{
    FrameWindow* w = windowOf(frame_);
    if (w == nullptr)
        return;
    OPoint now;
    getCursorPosition(now);
    // A pointer that is already there is not warped again.
    if (now == point)
        return;
    const OPoint p = detail::clampedCursorPoint(point);
    w->warpPointer({ p.x, p.y });
}

} // namespace Kolvarden::Vst
