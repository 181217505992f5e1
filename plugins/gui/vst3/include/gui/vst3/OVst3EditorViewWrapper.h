#pragma once
// The editor view of a framework effect: puts one framework editor (owned) into a toolkit
// frame of its own kind (OWQZFrame) with a single control wrapper over the whole window, runs
// the editor's 30 ms tick (capture moves, idle, redraws), answers the host's parameter finder
// and context-menu clicks, and is the editor's host link to the controller and the platform.
// The controller makes it through the view maker this library installs. [main-thread]

#include <vector>

#include "framework/vst3/ControllerView.h"
#include "framework/vst3/LivePointers.h"
#include "gui/widgets/OEditorWrapper.h"
#include "sdk/gui/CControl.h"
#include "sdk/vst/VSTGUIEditor.h"
#include "sdk/vst/VstTypes.h"

class OGuiEditor;

namespace Kolvarden::Vst {

class FrameTextEditImp;
class FrameTooltipImp;
class OVst3ControlWrapper;
class OVst3ControllerWrapper;
class OWQZFrame;

class OVst3EditorViewWrapper : public VSTGUIEditor,
                               public IParameterFinder,
                               public CControlListener,
                               public OEditorWrapper,
                               public ControllerView {
public:
    static constexpr int32 kTimerPeriodMs = 30;
    // No frame, no editor; active.
    explicit OVst3EditorViewWrapper(EditController* controller);
    // Drops the editor (the component hears of it first).
    ~OVst3EditorViewWrapper() override;

    // IParameterFinder and IPlugView here, everything else the editor view's.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    // False when a frame exists already, and while a framework controller has no effect. The
    // frame takes the editor's size and follows it when opening the editor changes it; the
    // component hears of the editor again (it may be another one since the view was made).
    bool open(void* parent) override;
    void close() override;
    // Deletes the editor held so far (telling the component) and takes this one (telling
    // the component); the view takes its size.
    void setEditor(OGuiEditor* editor) override;
    OGuiEditor* getEditor() override { return editor_; }

    // IPlugView: 1 without a frame; 0 when the frame took the wheel or key. Releases that a
    // closing field handed over (releaseKeys) follow the key that closed it.
    tresult onWheel(float distance) override;
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    // Tells an open editor; 1.
    tresult onFocus(TBool state) override;
    // The host cannot resize the view: 1.
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultFalse; }

    // Each timer tick: a pane holding the mouse gets a move, the editor idles and a dirty
    // editor is redrawn; then the frame's idle.
    CMessageResult handleMessage(CBaseObject* sender, const char8* message) override;

    // IParameterFinder: the tag of the pane at (x, y) of an open editor; 1 without one.
    tresult findParameter(int32 x, int32 y, ParamID& id) override;

    // CControlListener
    void valueChanged(CControl*) override { }
    // The right button (or the 128 bit) opens the host's context menu at the pointer: 1.
    int32 controlModifierClicked(CControl* control, CButtonState buttons) override;

    // OEditorWrapper
    bool editorRequest(int32_t kind, void* data) override;
    bool getProperty(int32_t kind, void* out) override;
    void editParameter(int32_t index, float value) override;
    void commitParameter(int32_t index) override;
    void resizeEditor(int32_t width, int32_t height) override;
    OBitmapImp* createBitmapImp(const char* name) override;
    OTooltipImp* createTooltipImp() override;
    OTextEditImp* createTextEditImp() override;
    OMatrixMenuImp* createMatrixMenuImp() override;

    // ControllerView
    IPlugView* plugView() override { return this; }
    FUnknown* unknown() override { return FObject::unknown(); }
    OEditorWrapper* editorLink() override { return this; }
    // Tells an open editor when the flag changes.
    void setActiveState(bool active) override;
    bool isDeviceLinked() const override { return false; }
    // Stops the timer and closes as removed() does; the host's window stays empty until the
    // view is removed and attached again.
    void effectGone() override;

    virtual void openContextMenu(const CPoint& where);
    virtual void beginEditorEdit(int32 index);
    virtual void endAllEditorEdits();

    OWQZFrame* getWQZFrame() const { return wqzFrame_; }
    OVst3ControlWrapper* getControl() const { return control_; }
    bool isActive() const { return active_; }
    // Ticks of the editor timer that reached an open editor (each one made a capture move
    // when a pane held the mouse).
    uint32 editorTicks() const { return editorTicks_; }

    // Tip windows of the editor, polled on every tick; they register and unregister
    // themselves.
    void addTip(FrameTooltipImp* tip);
    void removeTip(FrameTooltipImp* tip);
    // The same for the text edits' fields, whose focus windows go with the frame.
    void addField(FrameTextEditImp* field);
    void removeField(FrameTextEditImp* field);
    // Keys pressed in a field's window whose releases will go elsewhere now that it closed:
    // an open editor hears of their releases, after the key in progress when there is one.
    void releaseKeys(const std::vector<VstKeyCode>& keys);

protected:
    // The controller when it is a framework controller adapter.
    OVst3ControllerWrapper* wrapperController() const;
    // The pane tag at (x, y) of an open editor, or nothing.
    bool paneTagAt(int32 x, int32 y, int32& tag);

private:
    void releasePendingKeys();

    OGuiEditor* editor_ = nullptr;
    // The component takes the editor's pointer from a message only while it is registered.
    qb::framework::vst3::LiveRegistration liveEditor_;
    OVst3ControlWrapper* control_ = nullptr;
    OWQZFrame* wqzFrame_ = nullptr;
    bool active_ = true;
    uint32 editorTicks_ = 0;
    std::vector<FrameTooltipImp*> tips_;
    std::vector<FrameTextEditImp*> fields_;
    int keyDepth_ = 0;
    std::vector<VstKeyCode> pendingReleases_;
};

// The view of the hardware-linked controller: finds only parameters that have a device
// address.
class ODQVst3EditorViewWrapper : public OVst3EditorViewWrapper {
public:
    using OVst3EditorViewWrapper::OVst3EditorViewWrapper;
    tresult findParameter(int32 x, int32 y, ParamID& id) override;
    bool isDeviceLinked() const override { return true; }
};

// Installs the view maker and the editor operations of this library for the controllers
// (done once when the library is in a module; tests may call it again).
void installEditorViews();

} // namespace Kolvarden::Vst
