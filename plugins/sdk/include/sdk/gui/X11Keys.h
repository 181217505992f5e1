#pragma once
// Keys as an X server reports them, read the way editors and hosts on X11 take them: the
// server's keyboard map (key codes to key symbols) and a key symbol as a key record of the
// toolkit, which is also what a host hands an editor view (character, virtual key,
// modifiers). [main-thread]

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <vector>

#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden::x11 {

class KeyMap {
public:
    // Reads the map of the connection's server; an empty map answers 0 for every key.
    explicit KeyMap(xcb_connection_t* c);
    // The symbol of the key with Shift (state bit 1) taken into account; 0 for none.
    uint32_t symbol(xcb_keycode_t code, uint16_t state) const;

private:
    uint8_t first_ = 0;
    uint8_t perCode_ = 0;
    std::vector<uint32_t> symbols_;
};

// A key symbol as a key record: printable ASCII as its character, the keys editors know by
// virtual key, Shift, Alt and Control as modifiers 1, 2 and 4. False for a key that means
// nothing to an editor (a modifier alone).
bool toKeyRecord(uint32_t symbol, uint16_t state, VstKeyCode& out);

// The key events of one window as key records. A release is told as its press was, whatever
// modifiers were let go of first, so whoever holds a key finds it released.
class KeyReader {
public:
    explicit KeyReader(xcb_connection_t* c)
        : map_(c)
    {
    }
    // A press or release event; false for a key that means nothing to an editor.
    bool read(const xcb_key_press_event_t* event, bool down, VstKeyCode& out);

private:
    KeyMap map_;
    std::map<xcb_keycode_t, VstKeyCode> pressed_;
};

} // namespace Kolvarden::x11
