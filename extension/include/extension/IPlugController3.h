#pragma once
// A controller that hands a skin the controllers of its sub-views by name. VST world.
// [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IPlugController3 : public FUnknown {
public:
    // {06B185D6-6F7A-48F1-9850-17F09AC449E4}
    static constexpr TUID iid = QB_TUID(0x06B185D6, 0x6F7A48F1, 0x985017F0, 0x9AC449E4);
    // kResultOk with *controller set (no reference added) when the controller serves the
    // sub-view of that name; kResultFalse otherwise.
    virtual tresult getSubController(const char8* name, FUnknown** controller) = 0;
};

} // namespace Kolvarden
