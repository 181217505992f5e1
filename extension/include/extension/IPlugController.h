#pragma once
// The controller the host binds a skin pane or window to: it hands out the pane's values by
// control name and hears the user's changes of values attached to it. VST world.
// [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IHostValue;

class IPlugController : public FUnknown {
public:
    // {7AFE2D90-6810-4ACC-8AF7-1879388C5367}
    static constexpr TUID iid = QB_TUID(0x7AFE2D90, 0x68104ACC, 0x8AF71879, 0x388C5367);
    // The value bound to the control name: kResultOk with *value set (no reference added),
    // kResultFalse when there is none.
    virtual tresult getValueByName(const char8* name, IHostValue** value) = 0;
    // A value attached with id was changed with notification; kResultOk when the change was
    // accepted, kResultFalse when refused (the controller resets the value itself).
    virtual tresult valueChanged(IHostValue* value, int32 id) = 0;
};

} // namespace Kolvarden
