#pragma once
// The toy effect's device-linked storage: nine parameters of which seven have device
// addresses, one exists only in the plug-in (address 164, the AND of 28 and 40) and one has
// none, in an address map whose order is not the index order (as in the shipped effects),
// and up to three meters taken from the device's meter array.

#include <cstdint>

#include "framework/OJ7QParameterStorage.h"

struct ParameterDescriptor;
struct ProgramDescriptor;

enum ToyLinkedParam {
    kLinkedMorph, // address 39
    kLinkedCompBypass, // 28
    kLinkedThreshold, // 30
    kLinkedRatio, // 33, a list of three
    kLinkedEqBypass, // 40
    kLinkedLowFreq, // 41
    kLinkedBypass, // 164, plug-in only
    kLinkedDrive, // 29
    kLinkedTrim, // no address
    kLinkedParamCount
};

// Where meter i of the toy is in the device's meter array: 5, 38, then 45 (beyond a
// 40-value message, so never reported).
inline constexpr uint16_t kToyDeviceMeters[] = { 5, 38, 45 };
inline constexpr int32_t kToyMaxMeters = 3;

class ToyLinkedStorage : public OJ7QParameterStorage {
public:
    // The address map and meterCount meters (at most kToyMaxMeters, 0..8191 each, shown as
    // numbers). The parameters come with the effect's attachStorage.
    explicit ToyLinkedStorage(int32_t meterCount);
    ~ToyLinkedStorage() override;

    int32_t getEffectTypeId() override { return 1; }
    uint16_t meterToDeviceMeter(int32_t i) const override;

    static const ParameterDescriptor* parameters();
    static const ProgramDescriptor* programs();
    static int32_t programCount() { return 1; }
};
