/*
 * The frame around the single editor control. It records whether the pointer is inside, for the
 * view's timer to read, and sends keys straight to the control, past CFrame's own key handling.
 */
#include "gui/vst3/OWQZFrame.h"

#include "gui/vst3/OVst3ControlWrapper.h"

namespace Kolvarden::Vst {

OWQZFrame::OWQZFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor)
    : CFrame(size, parentWindow, editor)
{
}

OWQZFrame::~OWQZFrame() = default;

CMouseEventResult OWQZFrame::handleMouseMove(CPoint& where, const CButtonState& buttons)
{
    // The cursor is reset on the first move after entering, not on later ones, which would undo
    // the editor's choice.
    if (!mouseInside)
        setCursor(0);
    mouseInside = true;
    return CFrame::handleMouseMove(where, buttons);
}

CMouseEventResult OWQZFrame::handleMouseLeave(CPoint& where, const CButtonState& buttons)
{
    mouseInside = false;
    return CFrame::handleMouseLeave(where, buttons);
}

int32 OWQZFrame::handleKeyDown(const VstKeyCode& key)
{
    // After the control is detached keys count as not handled.
    return control != nullptr ? control->handleKeyDown(key) : -1;
}

int32 OWQZFrame::handleKeyUp(const VstKeyCode& key)
{
    return control != nullptr ? control->handleKeyUp(key) : -1;
}

bool OWQZFrame::detachChild(CView* view, bool forget)
{
    // Cleared before the base class may destroy the control.
    if (view != nullptr && view == static_cast<CView*>(control))
        control = nullptr;
    return CFrame::detachChild(view, forget);
}

} // namespace Kolvarden::Vst
