#pragma once
// A frame's child window inside the host's X11 window: a backing image that the frame paints
// and that is copied to the window, pointer events through FrameInput, cursor shapes, and an
// XDND drop target. [main-thread]

#include <cairo.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/draw/Image.h"
#include "sdk/gui/CDragContainer.h"
#include "sdk/gui/FrameInput.h"
#include "sdk/gui/FrameWindow.h"

namespace Kolvarden::x11 {

class X11Connection;

class X11FrameWindow final : public FrameWindow {
public:
    // Null when the parent is not a window or the window cannot be made.
    static std::unique_ptr<X11FrameWindow> create(CFrame& frame, xcb_window_t parent);
    ~X11FrameWindow() override;

    qb::draw::Image& image() override { return image_; }
    void present(const qb::draw::Rect& r) override;
    qb::draw::Point screenOrigin() const override;

    bool exists() const override { return exists_; }
    void* handle() const override;
    void invalidate(const CRect& r) override;
    void setCursor(CursorShape shape) override;
    CursorShape cursor() const override { return cursor_; }
    CPoint pointerPosition() const override;
    CButtonState pointerButtons() const override;
    void setCapture(bool on) override;
    bool hasCapture() const override { return captured_; }
    void requestLeaveNotification() override { }
    bool resize(int32 width, int32 height) override;
    bool parentRect(CRect& rect) const override;
    bool outerPosition(CPoint& position) const override;
    bool setDropTarget(CDropTarget* target) override;
    void processEvents() override;
    void warpPointer(const CPoint& p) override;
    void setPointerHidden(bool hidden) override;
    bool isPointerHidden() const override { return pointerHidden_; }
    std::unique_ptr<TipWindow> createTipWindow() override;
    std::unique_ptr<FocusWindow> createFocusWindow(const CRect& r, FocusWindow::Handlers handlers) override;
    int32 runPopupMenu(const PopupMenu& menu) override;

    xcb_window_t window() const { return window_; }
    X11Connection* connection() const { return connection_; }
    // The focus window inside this one routes its events here (null: none).
    void setFocusChild(class X11FocusWindow* child) { focusChild_ = child; }

    // From the connection.
    void handleEvent(const xcb_generic_event_t* event);
    void paintDamage();
    void applyCursor();
    void lost(); // the connection broke

private:
    class Drag;
    X11FrameWindow(CFrame& frame, X11Connection* connection);
    void handleClientMessage(const xcb_client_message_event_t* message);
    void sendToSource(
        xcb_window_t source, xcb_atom_t type, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4);
    void endDrag();

    FrameInput input_;
    X11Connection* connection_;
    xcb_window_t window_ = 0;
    xcb_window_t parent_ = 0;
    xcb_window_t root_ = 0;
    xcb_visualtype_t* visual_ = nullptr;
    bool exists_ = false;
    qb::draw::Image image_;
    cairo_surface_t* surface_ = nullptr; // the window as a cairo surface
    CRect damage_;
    CursorShape cursor_ = CursorShape::kArrow;
    std::optional<CursorShape> applied_;
    bool captured_ = false;
    bool pointerHidden_ = false;
    // The X button mask as the pointer events handled so far left it, and the server time of
    // the last of them.
    uint32_t buttonState_ = 0;
    uint32_t eventTime_ = XCB_CURRENT_TIME;
    CDropTarget* dropTarget_ = nullptr;
    std::unique_ptr<Drag> drag_;
    class X11FocusWindow* focusChild_ = nullptr;
};

} // namespace Kolvarden::x11
