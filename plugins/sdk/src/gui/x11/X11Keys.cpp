/*
 * Turns X key events into the key records an editor receives. KeyMap reads the server's keyboard
 * table once and finds the symbol for a key code, toKeyRecord turns symbol and modifiers into a
 * record, and KeyReader joins the two and remembers pressed keys so that a release matches its
 * press.
 */
#include "sdk/gui/X11Keys.h"

#include <cstdlib>

namespace Kolvarden::x11 {

namespace {

// Key symbols of the keys an editor knows by virtual key.
constexpr uint32_t kSymPad0 = 0xffb0;
constexpr uint32_t kSymPad9 = 0xffb9;

struct SymbolKey {
    uint32_t symbol;
    uint8 virt;
};

constexpr SymbolKey kSymbolKeys[] = {
    { 0xff08, kVkBack },
    { 0xff09, kVkTab },
    { 0xff0d, kVkReturn },
    { 0xff1b, kVkEscape },
    { 0xff50, kVkHome },
    { 0xff51, kVkLeft },
    { 0xff52, kVkUp },
    { 0xff53, kVkRight },
    { 0xff54, kVkDown },
    { 0xff55, kVkPageUp },
    { 0xff56, kVkPageDown },
    { 0xff57, kVkEnd },
    { 0xff8d, kVkEnter },
    { 0xffff, kVkDelete },
};

} // namespace

KeyMap::KeyMap(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    first_ = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map
        = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first_, count), nullptr);
    // perCode_ is still zero then, and symbol answers 0 for every key.
    if (map == nullptr)
        return;
    perCode_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    std::free(map);
}

uint32_t KeyMap::symbol(xcb_keycode_t code, uint16_t state) const
{
    if (code < first_ || perCode_ == 0)
        return 0;
    // The table holds perCode_ symbols for each code in a row. With first_ 8 and 7 symbols per
    // code, code 38 starts at 30 * 7 = 210.
    const size_t at = size_t(code - first_) * perCode_;
    if (at + perCode_ > symbols_.size())
        return 0;
    const uint32_t plain = symbols_[at];
    // A key without a second symbol gives its plain one under Shift too.
    const uint32_t shifted = perCode_ > 1 && symbols_[at + 1] != 0 ? symbols_[at + 1] : plain;
    return (state & XCB_MOD_MASK_SHIFT) != 0 ? shifted : plain;
}

bool toKeyRecord(uint32_t symbol, uint16_t state, VstKeyCode& out)
{
    out = VstKeyCode {};
    if ((state & XCB_MOD_MASK_SHIFT) != 0)
        out.modifier |= 1;
    if ((state & XCB_MOD_MASK_1) != 0)
        out.modifier |= 2;
    if ((state & XCB_MOD_MASK_CONTROL) != 0)
        out.modifier |= 4;
    if (symbol >= 0x20 && symbol <= 0x7e) {
        out.character = int32(symbol);
        return true;
    }
    if (symbol >= kSymPad0 && symbol <= kSymPad9) {
        // The pad digits run in step in both numberings: 0xffb3 becomes kVkNumpad0 + 3.
        out.virt = uint8(kVkNumpad0 + (symbol - kSymPad0));
        return true;
    }
    for (const SymbolKey& k : kSymbolKeys)
        if (k.symbol == symbol) {
            out.virt = k.virt;
            return true;
        }
    return false;
}

bool KeyReader::read(const xcb_key_press_event_t* event, bool down, VstKeyCode& out)
{
    // A release repeats the record of its press, even if Shift changed in between: an "A" does not
    // end as "a". A release without a known press is translated afresh.
    if (!down) {
        const auto it = pressed_.find(event->detail);
        if (it != pressed_.end()) {
            out = it->second;
            pressed_.erase(it);
            return true;
        }
    }
    if (!toKeyRecord(map_.symbol(event->detail, event->state), event->state, out))
        return false;
    if (down)
        pressed_[event->detail] = out;
    return true;
}

} // namespace Kolvarden::x11
