#pragma once
// The host's context menu for an editor, made by the host's third component-handler face for
// a view and optionally one parameter. Made and owned by the host; the plug-in only shows it.

#include "sdk/vst/IPlugView.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

class IContextMenu : public FUnknown {
public:
    // Shows the menu at (x, y) of the view and returns when it closes.
    virtual tresult popup(int32 x, int32 y) = 0;
};

class IComponentHandler3 : public FUnknown {
public:
    QB_TABLE_IID(IComponentHandler3);
    // A new menu (one reference, the caller's) for view and, unless paramId is null, that
    // parameter; null when the host offers none.
    virtual IContextMenu* createContextMenu(IPlugView* view, const ParamID* paramId) = 0;
};

} // namespace Kolvarden::Vst
