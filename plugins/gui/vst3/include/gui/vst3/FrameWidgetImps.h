#pragma once
// The platform halves of a text edit's field and of a menu's popup on the frame of an editor
// view. The field is drawn by the editor; a focus window over it takes the keyboard while it
// is open and hands the keys to the view as the host would, so they reach the field through
// the editor. A key pressed there whose release the window no longer gets (Return and Escape
// close the field on their press) is released through the view as the window goes. The popup
// is a window of the frame's own that runs until a choice or a dismissal. [main-thread]

#include <memory>
#include <vector>

#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OTextEdit.h"
#include "sdk/gui/FrameWindow.h"

namespace Kolvarden::Vst {

class OVst3EditorViewWrapper;

class FrameTextEditImp final : public OTextFieldImp {
public:
    // Registers with the view, which outlives it.
    explicit FrameTextEditImp(OVst3EditorViewWrapper& view);
    // A field whose editor closes hears no end of its edit: its focus goes here.
    ~FrameTextEditImp() override;
    FrameTextEditImp(const FrameTextEditImp&) = delete;
    FrameTextEditImp& operator=(const FrameTextEditImp&) = delete;

    // The frame is about to go: the focus window with it (its keys need no release then).
    void frameGone();
    bool hasFocusWindow() const { return focus_ != nullptr; }

protected:
    void takeFocus() override;
    void releaseFocus() override;

private:
    OVst3EditorViewWrapper& view_;
    std::unique_ptr<FocusWindow> focus_;
    // Pressed in the focus window and not released there yet.
    std::vector<VstKeyCode> held_;
};

class FrameMatrixMenuImp final : public OMatrixMenuImp {
public:
    explicit FrameMatrixMenuImp(OVst3EditorViewWrapper& view)
        : view_(view)
    {
    }

protected:
    int32_t runPopup(const OPopupDesc& popup) override;

private:
    OVst3EditorViewWrapper& view_;
};

} // namespace Kolvarden::Vst
