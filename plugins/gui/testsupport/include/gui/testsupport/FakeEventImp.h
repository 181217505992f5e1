#pragma once
// A scripted platform half of the editors' events: the test sets the pointer, the physical
// buttons, the modifier keys and the clock in a FakeInput and reads back what the editor did
// to the cursor. It behaves as the window system does: the swapped-buttons setting is read
// once per event, a cursor change shows only while the pointer is over the window, hiding
// and showing keep a display count, and moving the pointer is limited to -65536..65535 and
// does nothing when it is already there.

#include <cstdint>
#include <vector>

#include "gui/platform/OEventImp.h"

namespace qb::test {

struct FakeInput {
    // Milliseconds; starts high, so a first press at (0, 0) is not taken for a double click
    // of the pane's empty click history.
    uint32_t ticks = 1000000;
    // Screen position of the window's top-left corner.
    OPoint windowOrigin;
    // Screen position of the pointer.
    OPoint cursor;
    // The window under the pointer is the editor's.
    bool pointerOverWindow = true;
    // Physical buttons.
    bool left = false;
    bool middle = false;
    bool right = false;
    bool buttonsSwapped = false;
    OModifierKeys modifiers = 0;
    uint32_t doubleClickTime = 500;

    // What the editor did.
    OCursorKind windowCursor = kOCursorArrow;
    OCursorKind shownCursor = kOCursorArrow;
    // Below 0 the pointer is hidden.
    int32_t cursorDisplayCount = 0;
    // Screen points the pointer was moved to.
    std::vector<OPoint> warps;

    void advance(uint32_t ms) { ticks += ms; }
    // The pointer relative to the window.
    OPoint pointer() const { return { cursor.x - windowOrigin.x, cursor.y - windowOrigin.y }; }
    void setPointer(const OPoint& p) { cursor = { p.x + windowOrigin.x, p.y + windowOrigin.y }; }
};

class FakeEventImp final : public OEventImp {
public:
    // The input must outlive the implementation.
    explicit FakeEventImp(FakeInput& input)
        : input_(input)
        , swapped_(input.buttonsSwapped)
    {
    }
    void getMousePosition(OPoint& point) override;
    OMouseButtons getMouseButtons() override;
    OModifierKeys getModifiers() override;
    uint32_t getTicks() override { return input_.ticks; }
    uint32_t getDoubleClickTime() override { return input_.doubleClickTime; }
    void setArrowCursor() override { setCursor(kOCursorArrow); }
    void setCursor(OCursorKind kind) override;
    void showCursor() override { ++input_.cursorDisplayCount; }
    void hideCursor() override { --input_.cursorDisplayCount; }
    void setMousePosition(const OPoint& point) override;
    void getCursorPosition(OPoint& point) override { getMousePosition(point); }
    void setMouseInside(bool inside) override { mouseInside_ = inside; }
    bool isMouseInside() override { return mouseInside_; }

private:
    FakeInput& input_;
    bool swapped_;
    bool mouseInside_ = false;
};

} // namespace qb::test
