/*
 * Shows a tooltip by polling: the view's timer calls poll(), which waits until the pointer has
 * rested in the tool's rectangle, then opens a tip window and hides it after its show time. The
 * object enters itself in the view's list when built and leaves it when destroyed, so the view
 * must outlive it.
 */
#include "gui/vst3/FrameTooltipImp.h"

#include "gui/vst3/OVst3EditorViewWrapper.h"
#include "sdk/gui/CFrame.h"

namespace Kolvarden::Vst {

FrameTooltipImp::FrameTooltipImp(OVst3EditorViewWrapper& view)
    : view_(view)
{
    view_.addTip(this);
}

FrameTooltipImp::~FrameTooltipImp()
{
    view_.removeTip(this);
}

bool FrameTooltipImp::addTool(const char* text)
{
    text_ = text != nullptr ? text : "";
    return true;
}

void FrameTooltipImp::setToolRect(const ORect& rect)
{
    rect_ = CRect(rect.left, rect.top, rect.right, rect.bottom);
}

void FrameTooltipImp::setToolText(const char* text)
{
    text_ = text != nullptr ? text : "";
    if (window_ && window_->shown())
        window_->hide();
    // With resting_ false the next poll() counts as a move and restarts the clock, so new text
    // waits a full kRestMs before it shows.
    resting_ = false;
    popped_ = false;
}

void FrameTooltipImp::pop()
{
    if (window_)
        window_->hide();
    popped_ = true;
}

bool FrameTooltipImp::isShown() const
{
    return window_ && window_->shown();
}

void FrameTooltipImp::frameGone()
{
    // The tip window belongs to the frame that is closing. Text and rectangle stay, and poll()
    // makes a new window when one is needed again.
    window_.reset();
    resting_ = false;
}

void FrameTooltipImp::poll(CFrame& frame, uint32 ticks)
{
    FrameWindow* w = frame.getPlatformWindow();
    if (w == nullptr || !w->exists())
        return;
    const CPoint at = w->pointerPosition();
    const bool inside = at.x >= rect_.left && at.x < rect_.right && at.y >= rect_.top && at.y < rect_.bottom;
    const bool moved = !resting_ || at.x != last_.x || at.y != last_.y;
    last_ = at;
    if (!inside) {
        resting_ = false;
        // Leaving the rectangle lifts the block set by pop() or by an earlier show.
        popped_ = false;
        if (isShown())
            window_->hide();
        return;
    }
    if (moved && !isShown()) {
        resting_ = true;
        restingSince_ = ticks;
        return;
    }
    if (isShown()) {
        if (ticks - shownAt_ >= kShowMs)
            window_->hide();
        return;
    }
    if (popped_ || text_.empty() || ticks - restingSince_ < kRestMs)
        return;
    if (!window_)
        window_ = w->createTipWindow();
    if (!window_)
        return;
    window_->show(at, text_);
    shownAt_ = ticks;
    // Shown once per rest: after the show time it stays hidden until the pointer moves.
    popped_ = true;
}

} // namespace Kolvarden::Vst
