#pragma once
// The module's connection to the X server, shared by its frame windows: opened with the first
// window and closed after the last one, its descriptor watched on the host's run loop. It
// routes events to the windows, keeps the cursors and atoms, and can wait for one event while
// keeping the others for later (reading a dropped selection). No Xlib: an X error is an event
// here and never ends the process. [main-thread]

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "sdk/gui/FrameWindow.h"

namespace Kolvarden::x11 {

class X11FrameWindow;

struct Atoms {
    xcb_atom_t paint; // our own "paint now" message
    xcb_atom_t dndData; // where a dropped selection is delivered
    xcb_atom_t xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished;
    xcb_atom_t xdndSelection, xdndTypeList, xdndActionCopy;
    xcb_atom_t uriList, utf8String, textPlainUtf8, textPlain;
};

class X11Connection {
public:
    // The module's connection with one more user; null when $DISPLAY cannot be opened.
    static X11Connection* acquire();
    void release();

    xcb_connection_t* connection() const { return connection_; }
    const Atoms& atoms() const { return atoms_; }
    bool failed() const;

    void addWindow(xcb_window_t id, X11FrameWindow* window);
    void removeWindow(xcb_window_t id);
    // A glyph cursor of the X cursor font for the shape (made once).
    xcb_cursor_t cursor(CursorShape shape);
    // A cursor without visible pixels (made once).
    xcb_cursor_t blankCursor();
    xcb_window_t root() const;
    // The visual with this id on any screen, or null.
    xcb_visualtype_t* visual(xcb_visualid_t id) const;
    // A cairo surface drawing into the window; the caller destroys it. All of them share the
    // connection's cairo device, which is finished when the connection closes.
    cairo_surface_t* createSurface(xcb_window_t window, xcb_visualtype_t* visual, int width, int height);

    // Reads and routes everything the server has sent; paints what needs it.
    void dispatch();
    // Has the host's loop call dispatch soon (a descriptor of our own turns readable): for work
    // waiting outside a dispatch, such as a paint asked for.
    void wake();
    // Sends what is buffered. Outside a dispatch, xcb may read events while it sends or waits
    // for a reply; they then sit in its queue where the host's loop cannot see them, so after
    // such calls the loop is woken for them.
    void flush();
    void afterReply();
    // Reads events until one matches (returned, malloc'd; the caller frees it) or timeoutMs
    // passes (null); the others wait for dispatch.
    xcb_generic_event_t* waitFor(const std::function<bool(const xcb_generic_event_t*)>& match, int timeoutMs);
    bool dispatching() const { return dispatchDepth_ > 0; }

private:
    class Watch;
    X11Connection() = default;
    ~X11Connection();
    bool open();
    void route(xcb_generic_event_t* event);
    X11FrameWindow* windowFor(xcb_window_t id) const;

    int users_ = 0;
    xcb_connection_t* connection_ = nullptr;
    cairo_device_t* cairo_ = nullptr;
    Atoms atoms_ {};
    Watch* watch_ = nullptr;
    xcb_font_t cursorFont_ = 0;
    std::map<CursorShape, xcb_cursor_t> cursors_;
    xcb_cursor_t blank_ = 0;
    std::map<xcb_window_t, X11FrameWindow*> windows_;
    std::deque<xcb_generic_event_t*> held_;
    int dispatchDepth_ = 0;
    int wakeFd_ = -1;
    Watch* wakeWatch_ = nullptr;
    bool wakePosted_ = false;
};

} // namespace Kolvarden::x11
