#pragma once
// Which audio driver the host uses. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IAudioDriverInfo : public FUnknown {
public:
    // {0AE75BF7-768C-45A0-8635-AF198C4E4693}
    static constexpr TUID iid = QB_TUID(0x0AE75BF7, 0x768C45A0, 0x8635AF19, 0x8C4E4693);
    // The selected driver's name into name (size characters with the terminator; cut to
    // fit): kResultOk, or kResultFalse with an empty text when none is selected.
    virtual tresult getSelectedDriverName(char16* name, int32 size) = 0;
};

} // namespace Kolvarden
