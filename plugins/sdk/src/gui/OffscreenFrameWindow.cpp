/*
 * Keeps a frame window entirely in memory, with an image as its surface, one damage rectangle and
 * a record of the presented areas. Invalidated areas merge into the damage until processEvents
 * paints them through the input object, and inject does so right after delivering a pointer event.
 * After destroy, resizing, invalidating and injected events have no effect.
 */
#include "sdk/gui/OffscreenFrameWindow.h"

#include "sdk/gui/CFrame.h"

namespace Kolvarden {

OffscreenFrameWindow::OffscreenFrameWindow(CFrame& frame, int32 width, int32 height)
    : input_(frame, *this)
    , image_(FrameWindow::blackImage(width, height))
    , damage_(0, 0, width, height)
    , parentRect_(0, 0, width, height)
{
}

void OffscreenFrameWindow::present(const qb::draw::Rect& r)
{
    const qb::draw::Rect shown = r.intersected(image_.bounds());
    if (!shown.isEmpty())
        presented_.push_back({ shown.left, shown.top, shown.right, shown.bottom });
}

void OffscreenFrameWindow::invalidate(const CRect& r)
{
    if (exists_)
        damage_ = FrameWindow::unite(damage_, r);
}

bool OffscreenFrameWindow::resize(int32 width, int32 height)
{
    if (!exists_)
        return false;
    image_ = FrameWindow::blackImage(width, height);
    parentRect_.right = parentRect_.left + width;
    parentRect_.bottom = parentRect_.top + height;
    damage_ = CRect(0, 0, width, height);
    return true;
}

bool OffscreenFrameWindow::parentRect(CRect& rect) const
{
    if (!exists_)
        return false;
    rect = parentRect_;
    return true;
}

bool OffscreenFrameWindow::outerPosition(CPoint& position) const
{
    if (!exists_)
        return false;
    position = { parentRect_.left, parentRect_.top };
    return true;
}

bool OffscreenFrameWindow::setDropTarget(CDropTarget* target)
{
    if (!exists_)
        return false;
    dropTarget_ = target;
    return true;
}

void OffscreenFrameWindow::processEvents()
{
    if (!exists_ || damage_.isEmpty())
        return;
    CRect r = damage_;
    r.bound(CRect(0, 0, image_.width(), image_.height()));
    // Cleared before painting, so that whatever is invalidated during the paint survives for the
    // next call.
    damage_ = CRect();
    ++paints_;
    input_.paint(r);
}

void OffscreenFrameWindow::inject(const PointerEvent& event)
{
    if (!exists_)
        return;
    pointer_ = { event.x, event.y };
    // Like the server, keep the state the event leaves behind for later queries.
    state_ = event.state;
    // Buttons 1 to 3 map to 0x100, 0x200 and 0x400; other buttons leave the state unchanged.
    const uint32 mask = event.button >= 1 && event.button <= 3 ? 0x100u << (event.button - 1) : 0;
    if (event.kind == PointerEvent::kPress)
        state_ |= mask;
    else if (event.kind == PointerEvent::kRelease)
        state_ &= ~mask;
    // The event itself still carries the state from before the press or release, which is what
    // pointer() expects.
    input_.pointer(event);
    processEvents();
}

void OffscreenFrameWindow::destroy()
{
    if (!exists_)
        return;
    // Goes false first, so a call back from the frame finds the window already gone and a nested
    // destroy returns early.
    exists_ = false;
    captured_ = false;
    dropTarget_ = nullptr;
    damage_ = CRect();
    input_.destroyed();
}

std::unique_ptr<FrameWindow> OffscreenFramePlatform::createWindow(CFrame& frame, void*)
{
    const CRect& size = frame.bounds();
    auto window = std::make_unique<OffscreenFrameWindow>(frame, size.width(), size.height());
    // The caller owns the window; this plain pointer is good only as long as the caller keeps it.
    last_ = window.get();
    ++made_;
    return window;
}

} // namespace Kolvarden
