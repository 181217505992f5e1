#pragma once
// A controller that builds the named views of a skin pane or window itself (a plug-in's
// editor, a preset selector, a custom pane). VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IViewBuilder : public FUnknown {
public:
    // {0EC773EC-A912-4CF3-9302-DAD17C151FB6}
    static constexpr TUID iid = QB_TUID(0x0EC773EC, 0xA9124CF3, 0x9302DAD1, 0x7C151FB6);
    // Builds the view of that name inside parent: kResultOk, with *view set to the new view
    // (one reference for the caller) when the view is an object of its own, or null when it
    // was built into parent; kResultFalse for a name the controller does not build.
    virtual tresult createView(const char8* name, FUnknown* parent, FUnknown** view) = 0;
};

} // namespace Kolvarden
