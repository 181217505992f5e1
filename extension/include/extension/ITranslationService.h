#pragma once
// The host's translation service: loads a module's translation table for a context.
// VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class ITranslationService : public FUnknown {
public:
    // {43634416-41C1-4C3B-8559-3DE8AA53E652}
    static constexpr TUID iid = QB_TUID(0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652);
    // Reads the module's resource (name compared without regard to case) as the table of
    // context. kResultOk when loaded.
    virtual tresult loadTable(const char16* resourceName, const char8* context, void* moduleHandle) = 0;
};

} // namespace Kolvarden
