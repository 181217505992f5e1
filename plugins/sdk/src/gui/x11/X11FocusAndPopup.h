#pragma once
// The focus window of a frame window (an input-only child that takes the keyboard); its keys
// and the popup menu's are read with the shared key map. [main-thread]

#include <xcb/xcb.h>

#include "sdk/gui/FrameWindow.h"
#include "sdk/gui/X11Keys.h"

namespace Kolvarden::x11 {

class X11FrameWindow;

class X11FocusWindow final : public FocusWindow {
public:
    X11FocusWindow(X11FrameWindow& owner, const CRect& r, Handlers handlers);
    ~X11FocusWindow() override;
    X11FocusWindow(const X11FocusWindow&) = delete;
    X11FocusWindow& operator=(const X11FocusWindow&) = delete;

    bool takes(const xcb_generic_event_t* event) const;
    void handleEvent(const xcb_generic_event_t* event);

private:
    X11FrameWindow& owner_;
    Handlers handlers_;
    xcb_window_t window_ = 0;
    KeyReader keys_;
    bool lost_ = false;
};

} // namespace Kolvarden::x11
