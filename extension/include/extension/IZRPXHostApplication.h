#pragma once
// The host application as the extension sees it: the host's name and its version text. The
// host context answers it. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IZRPXHostApplication : public FUnknown {
public:
    // {CC0B7716-362B-4EE5-89EE-5F415458463F}
    static constexpr TUID iid = QB_TUID(0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F);
    // The host's name as 8-bit text into name (size bytes with the terminator; cut to fit):
    // kResultOk, or kResultFalse with an empty text when the host has none.
    virtual tresult getName(char8* name, int32 size) = 0;
    // The version text "Version major.minor.patch", as getName.
    virtual tresult getVersionText(char8* text, int32 size) = 0;
};

} // namespace Kolvarden
