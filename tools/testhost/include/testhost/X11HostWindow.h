#pragma once
// The host's own top-level X11 window that an editor is embedded in, on $DISPLAY, over a
// connection of the host's: its id for the editor view, screenshots of what the editor shows,
// and real pointer input through the server's test extension (so presses grab the pointer as
// a person's would). [main-thread]

#include <xcb/xcb.h>

#include <memory>
#include <string>

#include "sdk/draw/Image.h"

namespace qb::testhost {

class X11HostWindow {
public:
    // Null with a reason when there is no display or no test extension.
    static std::unique_ptr<X11HostWindow> create(int width, int height, std::string& error);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    // The window id, as a parent for "X11EmbedWindowID" (0 once destroyed).
    xcb_window_t id() const { return window_; }
    void* parentHandle() const;
    void resize(int width, int height);
    // Destroys the window (and so every window inside it) now.
    void destroy();
    int width() const { return width_; }
    int height() const { return height_; }
    // Child windows inside it right now.
    int childCount() const;

    // What the window shows now, children included; a null image when it cannot be read.
    qb::draw::Image screenshot() const;

    // Pointer input at window coordinates.
    void movePointer(int x, int y);
    void pressButton(int button);
    void releaseButton(int button);
    // Waits until the server has handled every request so far.
    void sync() const;

private:
    X11HostWindow() = default;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace qb::testhost
