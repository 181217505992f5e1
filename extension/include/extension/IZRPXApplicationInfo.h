#pragma once
// The host's application info in 16-bit text: name and version text (for instance
// "Version 7,5"). The host context answers it. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IZRPXApplicationInfo : public FUnknown {
public:
    // {97E507DA-E559-4EEA-A5AC-4042E458F2B4}
    static constexpr TUID iid = QB_TUID(0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4);
    // Null when the host has no such text; valid while the host context lives.
    virtual const char16* getName() = 0;
    virtual const char16* getVersionText() = 0;
};

} // namespace Kolvarden
