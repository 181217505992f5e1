#pragma once
// The one control of an editor view's frame, covering the window: it turns the toolkit's
// draw, mouse, wheel and key calls into calls of the framework editor, each with a framework
// event on the frame's window, and ends the view's open gestures when the editor does not
// take an input. [main-thread]

#include <vector>

#include "sdk/gui/CControl.h"

class OGuiEditor;

namespace Kolvarden::Vst {

class OVst3EditorViewWrapper;

// Answer of a mouse-down that nobody took: handled, and no moves or release wanted.
inline constexpr CMouseEventResult kMouseDownHandledNoTracking = 3;

class OVst3ControlWrapper : public CControl {
public:
    // The editor is not owned and outlives the control.
    OVst3ControlWrapper(
        OGuiEditor* editor, const CRect& size, CControlListener* listener, int32 tag, CBitmap* background);
    OVst3ControlWrapper(const OVst3ControlWrapper& other);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // The editor's answer (1); kMouseDownHandledNoTracking when no pane took the press.
    CMouseEventResult handleMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& buttons) override;
    bool handleWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    // A press the control has not seen goes to onKeyDown, a repeat to onKeyRepeat; 1 when the
    // editor took it, else -1 (and the open gestures end).
    int32 handleKeyDown(const VstKeyCode& key) override;
    // onKeyUp; the open gestures end in any case.
    int32 handleKeyUp(const VstKeyCode& key) override;
    bool isTypeOf(const char8* name) const override;
    CView* newCopy() const override;

    virtual bool touchesRectangle(const CRect& rect) const { return touchesRect(rect); }
    virtual void drawEditor(CDrawContext* context);
    virtual void setBoundsInvalidate(const CRect& rect) { setBounds(rect, true); }
    virtual void setViewWrapper(OVst3EditorViewWrapper* view) { view_ = view; }

    const std::vector<VstKeyCode>& pressedKeys() const { return pressedKeys_; }

private:
    void endAllEdits();

    OGuiEditor* editor_;
    OVst3EditorViewWrapper* view_ = nullptr;
    std::vector<VstKeyCode> pressedKeys_;
};

} // namespace Kolvarden::Vst
