#pragma once
// The native half of a toolkit frame: the child window in the host's window (or an image
// standing in for it), its pixels, its pointer and cursor, and the paint cycle. The frame
// (CFrame) is its portable half; window events reach the frame through FrameInput.
// [main-thread]: the thread that runs the host's loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/draw/PlatformWindow.h"
#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden {

class CDropTarget;

// The cursor types of CFrame::setCursor, as shapes.
enum class CursorShape : int32 {
    kArrow,
    kWait,
    kSizeWE,
    kSizeNS,
    kSizeAll,
    kSizeNESW,
    kSizeNWSE,
    kNo,
    kHand
};

// A small window of text beside the pointer over a frame window (a tooltip). [main-thread]
class TipWindow {
public:
    virtual ~TipWindow() = default;
    // Shows text (UTF-8) near `at` (frame window coordinates); an empty text hides the tip.
    virtual void show(const CPoint& at, const std::string& text) = 0;
    virtual void hide() = 0;
    virtual bool shown() const = 0;
};

// A window over part of a frame window that holds the keyboard focus while it exists, so a
// field the frame draws itself can be typed into; it draws nothing. [main-thread]
class FocusWindow {
public:
    // A key arrives as the host would hand it to an editor view (down true for a press); a
    // handler may delete the window. Losing the focus to another window is told once.
    struct Handlers {
        std::function<void(const VstKeyCode& key, bool down)> key;
        std::function<void()> lost;
    };
    virtual ~FocusWindow() = default;
};

// One item of a popup menu.
struct PopupMenuItem {
    std::string text; // UTF-8, shown literally
    bool checked = false;
    bool enabled = true;
};

// A popup menu: its items in columns of itemsPerColumn (0: one column), opened at `at`
// (frame window coordinates, its top-left there or, centred, the middle of its top edge).
struct PopupMenu {
    std::vector<PopupMenuItem> items;
    int32 itemsPerColumn = 0;
    CPoint at;
    bool centred = false;
};

class FrameWindow : public qb::draw::PlatformWindow {
public:
    // False once the window is gone (destroyed with its parent).
    virtual bool exists() const = 0;
    // The native window (X11: the window id), null when there is none.
    virtual void* handle() const = 0;
    // Asks for a paint of r (frame coordinates); the paint runs when the window next handles
    // its events, so many invalidations cost one paint.
    virtual void invalidate(const CRect& r) = 0;
    // The shape shown over the window from now on.
    virtual void setCursor(CursorShape shape) = 0;
    virtual CursorShape cursor() const = 0;
    // The pointer in window coordinates now, and the toolkit's button and modifier bits: the
    // buttons as the window's events handled so far left them, the modifier keys now.
    virtual CPoint pointerPosition() const = 0;
    virtual CButtonState pointerButtons() const = 0;
    // Keeps or gives up pointer events outside the window while a button is held.
    virtual void setCapture(bool on) = 0;
    virtual bool hasCapture() const = 0;
    // Asks for one leave notification when the pointer leaves the window.
    virtual void requestLeaveNotification() = 0;
    // Gives the window the new size; false when there is no window.
    virtual bool resize(int32 width, int32 height) = 0;
    // The parent window's rectangle in its own parent's coordinates.
    virtual bool parentRect(CRect& rect) const = 0;
    // The top-left of the outermost window that still wraps this one closely (within 60
    // pixels), in its parent's coordinates.
    virtual bool outerPosition(CPoint& position) const = 0;
    // Registers the drop target (null revokes it); false without a window. Not owned.
    virtual bool setDropTarget(CDropTarget* target) = 0;
    // Handles what the window system has delivered so far (input, exposure, paints).
    virtual void processEvents() = 0;
    // Puts the pointer at p (window coordinates).
    virtual void warpPointer(const CPoint& p) { (void)p; }
    // Hides the pointer over the window, or shows it again.
    virtual void setPointerHidden(bool hidden) { (void)hidden; }
    virtual bool isPointerHidden() const { return false; }
    // A tip window for this window; null where the platform has none. It must not outlive
    // this window.
    virtual std::unique_ptr<TipWindow> createTipWindow() { return nullptr; }
    // A focus window over r (window coordinates); null where the platform has none. It must
    // not outlive this window.
    virtual std::unique_ptr<FocusWindow> createFocusWindow(const CRect& r, FocusWindow::Handlers handlers)
    {
        (void)r;
        (void)handlers;
        return nullptr;
    }
    // Shows the menu and waits for the user: the chosen (enabled) item's index, or -1 when
    // the menu was dismissed or cannot be shown.
    virtual int32 runPopupMenu(const PopupMenu& menu)
    {
        (void)menu;
        return -1;
    }

    // A window's pixels as a fresh window has them: opaque black.
    static qb::draw::Image blackImage(int32 width, int32 height);
    // The bounding box of damage a and b (an empty a gives b).
    static CRect unite(const CRect& a, const CRect& b);
};

} // namespace Kolvarden
