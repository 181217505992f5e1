#pragma once
// The hardware-link interface of an effect plug-in's component, through which the host
// extension attaches the effect to the device memory of a unit. VST world; the device-memory
// object passed in is a COM object (IQBMemAPI). [main-thread]

#include "sdk/base/FUnknown.h"

class IQBMemAPI;
class OEffect;

namespace Kolvarden {

class IOrvanePlugin : public FUnknown {
public:
    // {6F2BFACA-D6FA-42DE-ACA3-F73F6B317EB2}
    static constexpr TUID iid = QB_TUID(0x6F2BFACA, 0xD6FA42DE, 0xACA3F73F, 0x6B317EB2);
    // The effect type number of the effect's storage (channel strip 1, amp models 5 to 8);
    // -1 without a storage.
    virtual int32 getEffectTypeId() = 0;
    // Always 1.
    virtual int32 isHardwareEffect() = 0;
    // Tells the storage whether the extension hosts it linked to the device: 0, or 1
    // without a storage.
    virtual tresult setDeviceFlag(bool flag) = 0;
    // Attaches the effect's storage to device (null: the plug-in's own device object) at
    // unit: 0, or 1 without a storage. The caller keeps its reference; the storage adds one.
    virtual tresult attachDevice(IQBMemAPI* device, uint16 unit, bool flag) = 0;
    // The effect the plug-in's controller works on; null without a controller link.
    virtual OEffect* getControllerEffect() = 0;
};

} // namespace Kolvarden
