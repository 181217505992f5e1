#pragma once
// The focus window of a frame window (an input-only child that takes the keyboard) and the
// key translation shared with the popup menu. [main-thread]

#include <xcb/xcb.h>

#include <vector>

#include "sdk/gui/FrameWindow.h"

namespace Kolvarden::x11 {

class X11FrameWindow;

// The server's keyboard map: key codes to key symbols.
class KeyMap {
public:
    explicit KeyMap(xcb_connection_t* c);
    // The symbol of the key with Shift (state bit 1) taken into account; 0 for none.
    uint32_t symbol(xcb_keycode_t code, uint16_t state) const;

private:
    uint8_t first_ = 0;
    uint8_t perCode_ = 0;
    std::vector<uint32_t> symbols_;
};

// A key symbol as the toolkit's key record: printable Latin-1 as its character, the keys the
// editors know by their virtual key, Shift, Control and Alt as modifiers. False for a key
// that means nothing to an editor (a modifier alone).
bool toKeyRecord(uint32_t symbol, uint16_t state, VstKeyCode& out);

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
    KeyMap keys_;
    bool lost_ = false;
};

} // namespace Kolvarden::x11
