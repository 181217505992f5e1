#pragma once
// The platform half of the editor's events on a toolkit frame's window: pointer, buttons and
// modifier keys as the window system reports them now, the frame's clock, and the cursor of
// the window. Without a window the pointer is at (0, 0), outside, with nothing pressed.
// Made for one callback. [main-thread]

#include "gui/platform/OEventImp.h"

namespace Kolvarden {
class CFrame;
}

namespace Kolvarden::Vst {

class FrameEventImp final : public OEventImp {
public:
    // The frame is not owned and outlives the imp.
    explicit FrameEventImp(CFrame* frame)
        : frame_(frame)
    {
    }

    void getMousePosition(OPoint& point) override;
    OMouseButtons getMouseButtons() override;
    OModifierKeys getModifiers() override;
    uint32_t getTicks() override;
    uint32_t getDoubleClickTime() override;
    // The toolkit marks a press that makes a double click by the X events' own times.
    bool marksDoubleClicks() override { return true; }
    void setArrowCursor() override;
    void setCursor(OCursorKind kind) override;
    // The window shows no pointer between a hide and the next show.
    void showCursor() override;
    void hideCursor() override;
    void setMousePosition(const OPoint& point) override;
    void getCursorPosition(OPoint& point) override { getMousePosition(point); }
    void setMouseInside(bool inside) override { inside_ = inside; }
    bool isMouseInside() override { return inside_; }

private:
    CFrame* frame_;
    bool inside_ = false;
};

} // namespace Kolvarden::Vst
