#pragma once
// Test-only interface of the probe module's instances: lets a host see module internals.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IProbe : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5A0E1C3B, 0x7D2F4E61, 0x9B8A3C2D, 0x1E0F4A5B);
    // This module load's FObject class id.
    virtual void getObjectClassId(TUID out) = 0;
    // Probe instances alive in this module.
    virtual int32 liveInstances() = 0;
    // The module handle as the module recorded it, and its second copy.
    virtual void* moduleHandle() = 0;
    virtual void* editorModuleHandle() = 0;
};

} // namespace Kolvarden
