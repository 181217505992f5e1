#pragma once
// A controller's answers to the feature questions of a skin pane or window (the conditions
// under which the skin shows parts of it). VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IPlugController2 : public FUnknown {
public:
    // {33A82AF6-AC95-4CB7-B7E9-BE444A1D471A}
    static constexpr TUID iid = QB_TUID(0x33A82AF6, 0xAC954CB7, 0xB7E9BE44, 0x4A1D471A);
    // kResultOk when the feature of that name is offered, kResultFalse when not.
    virtual tresult hasFeature(const char8* name) = 0;
};

} // namespace Kolvarden
