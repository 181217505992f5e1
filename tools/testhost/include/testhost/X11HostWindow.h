#pragma once
// The host's own top-level X11 window that an editor is embedded in, on $DISPLAY, over a
// connection of the host's: its id for the editor view, its title, screenshots of what the
// editor shows, the keys the window gets (as a host hands them to an editor view), and real
// pointer input through the server's test extension (so presses grab the pointer as a
// person's would). [main-thread]

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/draw/Image.h"

namespace Kolvarden::x11 {
class KeyReader;
}

namespace qb::testhost {

// A key press or release as a host hands it to an editor view: the character of a printable
// key, else the virtual key; modifiers Shift 1, Alt 2, Control 4.
struct HostKey {
    char16_t character = 0;
    int16_t virtualKey = 0;
    int16_t modifiers = 0;
    bool down = true;
    bool operator==(const HostKey&) const = default;
};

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
    // The window manager's name of the window (UTF-8).
    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    // The keys the window got since the last call, in order; keys an editor knows nothing of
    // (a modifier alone) are left out.
    std::vector<HostKey> takeKeys();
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
    X11HostWindow();
    void keep(xcb_generic_event_t* event) const;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<Kolvarden::x11::KeyReader> keyReader_;
    mutable std::vector<HostKey> keys_;
    std::string title_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace qb::testhost
