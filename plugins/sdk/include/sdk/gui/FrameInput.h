#pragma once
// The frame's window procedure, independent of the window system: pointer events as the
// window system reports them become the frame's mouse calls with the toolkit's button bits,
// double clicks are recognised, the pointer is captured only by a handled press and released
// by every release, leaves are delivered only when the frame asked for one, and paints go
// through the frame's drawing. The X11 window and the offscreen window both feed it.
// [main-thread]

#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden {

class CFrame;
class FrameWindow;

// A pointer event in the window system's terms (X11 numbering).
struct PointerEvent {
    enum Kind : int32 { kPress, kRelease, kMotion, kEnter, kLeave };
    Kind kind = kMotion;
    int32 x = 0; // window coordinates
    int32 y = 0;
    // Press and release: 1 left, 2 middle, 3 right, 4 and 5 wheel up and down, 6 and 7
    // horizontal wheel, 8 and 9 the side buttons.
    int32 button = 0;
    // Modifier and button mask before the event: 1 Shift, 4 Control, 8 Alt (Mod1), 0x100 the
    // left, 0x200 the middle, 0x400 the right button.
    uint32 state = 0;
    uint32 timeMs = 0;
    // Enter and leave: false for crossings caused by grabs or by child windows.
    bool normalCrossing = true;
};

class FrameInput {
public:
    static constexpr uint32 kDoubleClickMs = 500;
    // Both outlive the input.
    FrameInput(CFrame& frame, FrameWindow& window);

    void pointer(const PointerEvent& event);
    // Draws the part r of the frame onto the window's image and shows it.
    void paint(const CRect& r);
    // The window was destroyed by the window system (its parent went first).
    void destroyed();

    // Toolkit bits of an X modifier and button mask.
    static CButtonState buttonsOfState(uint32 state);

private:
    CButtonState buttonOf(int32 button) const;

    CFrame& frame_;
    FrameWindow& window_;
    // The last press that can still become a double click.
    struct Click {
        bool valid = false;
        int32 button = 0;
        int32 x = 0;
        int32 y = 0;
        uint32 timeMs = 0;
    } lastClick_;
    bool leaveWhileCaptured_ = false;
};

} // namespace Kolvarden
