#pragma once
// The platform half of an input event: the pointer, buttons, modifier keys, clock and cursor
// of the editor window. Points are relative to the window's top-left corner. Made for one
// input, idle or paint callback. [main-thread]

#include <cstdint>

#include "gui/platform/OPoint.h"

// Bit flags of the mouse buttons; 8 marks a double click (set by the pane layer, or by the
// platform where it marks them).
using OMouseButtons = int32_t;
enum : OMouseButtons {
    kOMousePrimary = 1,
    kOMouseMiddle = 2,
    kOMouseSecondary = 4,
    kOMouseDoubleClick = 8,
};

// Bit flags of the modifier keys; 8 is the platform's command key (reported by the view
// adapter, never by an event).
using OModifierKeys = int32_t;
enum : OModifierKeys {
    kOModShift = 1,
    kOModControl = 2,
    kOModAlt = 4,
    kOModCommand = 8,
};

// 0 arrow, 1 hand; every other kind shows the arrow.
using OCursorKind = int32_t;
enum : OCursorKind { kOCursorArrow = 0, kOCursorHand = 1 };

class OEventImp {
public:
    virtual ~OEventImp() = default;
    // Also updates the mouse-inside flag (the pointer is over this window).
    virtual void getMousePosition(OPoint& point) = 0;
    virtual OMouseButtons getMouseButtons() = 0;
    // Only Shift, Control and Alt.
    virtual OModifierKeys getModifiers() = 0;
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual uint32_t getTicks() = 0;
    virtual uint32_t getDoubleClickTime() = 0;
    // True when presses come with kOMouseDoubleClick set by the window system, from the times
    // its events carry: the pane layer then takes that mark rather than timing the presses
    // as they are handled, which on a busy machine may be long after they happened.
    virtual bool marksDoubleClicks() { return false; }
    virtual void setArrowCursor() = 0;
    virtual void setCursor(OCursorKind kind) = 0;
    // The platform keeps a display count: every hide needs one show.
    virtual void showCursor() = 0;
    virtual void hideCursor() = 0;
    // Nothing when the pointer is already there; coordinates are limited to -65536..65535.
    virtual void setMousePosition(const OPoint& point) = 0;
    virtual void getCursorPosition(OPoint& point) = 0;
    virtual void setMouseInside(bool inside) = 0;
    virtual bool isMouseInside() = 0;
};

// Rules every platform half shares.
namespace detail {

// The buttons from the physical ones: with the system's buttons swapped the physical left
// button is the secondary one and the physical right button the primary one.
constexpr OMouseButtons mouseButtonsOf(bool left, bool middle, bool right, bool swapped)
{
    OMouseButtons b = 0;
    if (left)
        b |= swapped ? kOMouseSecondary : kOMousePrimary;
    if (middle)
        b |= kOMouseMiddle;
    if (right)
        b |= swapped ? kOMousePrimary : kOMouseSecondary;
    return b;
}

// A pointer target limited to what the window system takes.
constexpr OPoint clampedCursorPoint(const OPoint& p)
{
    auto clamp = [](int32_t v) { return v < -65536 ? -65536 : (v > 65535 ? 65535 : v); };
    return { clamp(p.x), clamp(p.y) };
}

} // namespace detail
