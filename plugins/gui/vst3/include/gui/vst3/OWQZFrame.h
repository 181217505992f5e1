#pragma once
// The frame of an editor view: a toolkit frame that holds one control wrapper, hands keys to
// it, and knows whether the mouse is over the window. [main-thread]

#include "sdk/gui/CFrame.h"

namespace Kolvarden::Vst {

class OVst3ControlWrapper;

class OWQZFrame : public CFrame {
public:
    OWQZFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor);
    ~OWQZFrame() override;

    // The first move over the window shows the default cursor.
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseLeave(CPoint& where, const CButtonState& buttons) override;
    // The control's answer; -1 without a control.
    int32 handleKeyDown(const VstKeyCode& key) override;
    int32 handleKeyUp(const VstKeyCode& key) override;
    // Forgets the control when it is the one detached.
    bool detachChild(CView* view, bool forget = true) override;

    // Not owned: the frame's children own it.
    OVst3ControlWrapper* control = nullptr;
    bool mouseInside = false;
};

} // namespace Kolvarden::Vst
