#pragma once
// A frame window that exists only as an image: what the frame draws stays in image(), and
// input is injected as the window system would deliver it. It keeps what an X11 window keeps
// (damage, cursor, capture, leave request, drop target) so tests can watch it. [main-thread]

#include <memory>
#include <vector>

#include "sdk/draw/Image.h"
#include "sdk/gui/FrameInput.h"
#include "sdk/gui/FramePlatform.h"

namespace Kolvarden {

class OffscreenFrameWindow final : public FrameWindow {
public:
    OffscreenFrameWindow(CFrame& frame, int32 width, int32 height);

    // PlatformWindow
    qb::draw::Image& image() override { return image_; }
    void present(const qb::draw::Rect& r) override;
    qb::draw::Point screenOrigin() const override { return { 0, 0 }; }

    // FrameWindow
    bool exists() const override { return exists_; }
    void* handle() const override { return exists_ ? const_cast<OffscreenFrameWindow*>(this) : nullptr; }
    void invalidate(const CRect& r) override;
    void setCursor(CursorShape shape) override { cursor_ = shape; }
    CursorShape cursor() const override { return cursor_; }
    CPoint pointerPosition() const override { return pointer_; }
    CButtonState pointerButtons() const override { return FrameInput::buttonsOfState(state_); }
    void setCapture(bool on) override { captured_ = on && exists_; }
    bool hasCapture() const override { return captured_; }
    void requestLeaveNotification() override { ++leaveRequests_; }
    bool resize(int32 width, int32 height) override;
    bool parentRect(CRect& rect) const override;
    bool outerPosition(CPoint& position) const override;
    bool setDropTarget(CDropTarget* target) override;
    // Paints the damage collected so far.
    void processEvents() override;
    void warpPointer(const CPoint& p) override { pointer_ = p; }
    void setPointerHidden(bool hidden) override { pointerHidden_ = hidden; }
    bool isPointerHidden() const override { return pointerHidden_; }

    // Injected input, as the window system reports it; each ends with processEvents.
    void inject(const PointerEvent& event);
    // The window system destroyed the window (its parent went first).
    void destroy();

    FrameInput& input() { return input_; }
    CDropTarget* dropTarget() const { return dropTarget_; }
    int leaveRequests() const { return leaveRequests_; }
    int paintCount() const { return paints_; }
    const CRect& pendingDamage() const { return damage_; }
    // What each paint showed, in order.
    const std::vector<CRect>& presented() const { return presented_; }
    void setParentRect(const CRect& rect) { parentRect_ = rect; }

private:
    FrameInput input_;
    qb::draw::Image image_;
    bool exists_ = true;
    CursorShape cursor_ = CursorShape::kArrow;
    CPoint pointer_;
    uint32 state_ = 0;
    bool captured_ = false;
    bool pointerHidden_ = false;
    int leaveRequests_ = 0;
    int paints_ = 0;
    CRect damage_; // a new window needs a full paint
    CRect parentRect_;
    CDropTarget* dropTarget_ = nullptr;
    std::vector<CRect> presented_;
};

// Makes OffscreenFrameWindows; remembers the last one made.
class OffscreenFramePlatform final : public FramePlatform {
public:
    std::unique_ptr<FrameWindow> createWindow(CFrame& frame, void* parent) override;
    OffscreenFrameWindow* lastWindow() const { return last_; }
    int windowsMade() const { return made_; }

private:
    OffscreenFrameWindow* last_ = nullptr;
    int made_ = 0;
};

} // namespace Kolvarden
