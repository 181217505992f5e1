#pragma once
// What the edit controllers ask of an editor view. The editor view adapter (built with the
// GUI framework) implements it and installs its maker when it is linked into a module;
// without one a controller makes no view. [main-thread]

#include "sdk/base/Types.h"

class OEditorWrapper;
class OGuiEditor;

namespace Kolvarden {
class FUnknown;
class IPlugView;
}

namespace Kolvarden::Vst {

class OVst3ControllerWrapper;

class ControllerView {
public:
    // The host's face of the view; no reference added.
    virtual IPlugView* plugView() = 0;
    // The identity the view gives itself when it tells the controller it opened or closed.
    virtual FUnknown* unknown() = 0;
    // What the framework editor is bound to when the framework factory makes it.
    virtual OEditorWrapper* editorLink() = 0;
    // Takes ownership of editor (null is allowed) and announces it to the component.
    virtual void setEditor(OGuiEditor* editor) = 0;
    virtual OGuiEditor* getEditor() = 0;
    // The component's active state, as the controller hears it.
    virtual void setActiveState(bool active) = 0;
    // Made for a hardware-linked controller: its editor hears of device memory changes.
    virtual bool isDeviceLinked() const = 0;
    // The controller's effect goes (or another takes its place) while the view is open: the
    // editor closes with the frame and the view's timer stops, before the effect's storage
    // goes. The view leaves the controller's open views; attached again, it opens anew.
    virtual void effectGone() = 0;

protected:
    // Owned by its own reference count (its IPlugView's).
    virtual ~ControllerView() = default;
};

// Makes a view for controller, with one reference held by the caller (released through
// plugView()->release()); deviceLinked says a hardware-linked controller asks. Null when none
// can be made.
using ControllerViewMaker = ControllerView* (*)(OVst3ControllerWrapper& controller, bool deviceLinked);

// maker must live as long as the module; null: no views.
void setControllerViewMaker(ControllerViewMaker maker);
ControllerViewMaker controllerViewMaker();

} // namespace Kolvarden::Vst
