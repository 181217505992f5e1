/*
 * Supplies fixed tables for a storage whose parameters are tied to device addresses. The
 * constructor installs units, address map and meters; the factory then hands over parameters() and
 * programs() through attachStorage or setup. Descriptors and program values are laid out in
 * ToyLinkedParam order, so a change to that enum must be repeated in both.
 */
#include "framework/testsupport/ToyLinkedStorage.h"

#include <algorithm>

#include "framework/OFormatterSet.h"
#include "framework/ParameterRecord.h"

namespace {

const char* const kLinkedOnOff[] = { "Off", "On", nullptr };
// A plain ratio of 1 selects "2:1".
const char* const kRatios[] = { "1:1", "2:1", "4:1", nullptr };

// Ranges as the device reports them; readFromDevice replaces them once a device is attached.
const ParameterDescriptor kParams[kLinkedParamCount] = {
    { kParameterContinuous, 0.0f, 120.0f, 0.0f, "Morph", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterOnOff, 0.0f, 1.0f, 0.0f, "Comp Bypass", "", standardFormatterSet(7), kLinkedOnOff, 0, 0 },
    { kParameterContinuous, 57.0f, 283.0f, 0.0f, "Threshold", "", standardFormatterSet(1), nullptr, 0, 1 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Ratio", "", standardFormatterSet(7), kRatios, 0, 1 },
    { kParameterOnOff, 0.0f, 1.0f, 0.0f, "EQ Bypass", "", standardFormatterSet(7), kLinkedOnOff, 0, 0 },
    { kParameterContinuous, 60.0f, 124.0f, 0.0f, "Low Freq", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterOnOff, 0.0f, 1.0f, 0.0f, "Bypass", "", standardFormatterSet(7), kLinkedOnOff,
        kParameterIsBypass, 0 },
    { kParameterContinuous, 0.0f, 200.0f, 0.0f, "Drive", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 1.0f, 0.0f, "Trim", "", standardFormatterSet(1), nullptr, 0, 0 },
};
// Plain values.
const float kLinkedInit[kLinkedParamCount] = { 0, 0, 170, 0, 0, 92, 0, 100, 0.5f };
// Threshold 170, Low Freq 92, Drive 100 and Trim 0.5 are the midpoints of their ranges, for
// example (57 + 283) / 2 = 170.
const ProgramDescriptor kPrograms[] = { { "Init", kLinkedInit } };

// The compressor's parameters are grouped in a unit of their own.
const UnitDescriptor kUnits[] = { { 1, 0, "Compressor" }, { 0, 0, nullptr } };

// Rows run by address, and each names its parameter, so their order need not follow the enum. The
// end row is required because setAddressMap is given no count.
const AddressMapEntry kMap[] = {
    { kLinkedCompBypass, 28 },
    { kLinkedDrive, 29 },
    { kLinkedThreshold, 30 },
    { kLinkedRatio, 33 },
    { kLinkedMorph, 39 },
    { kLinkedEqBypass, 40 },
    { kLinkedLowFreq, 41 },
    { kLinkedBypass, 164 },
    { kLinkedTrim, 0xFFFF },
    { kAddressMapEnd, 0 },
};

// Same order as kToyDeviceMeters, so Input is device meter 5 and Output 38.
const ParameterDescriptor kMeters[kToyMaxMeters] = {
    { kParameterContinuous, 0.0f, 8191.0f, 0.0f, "Input", "", standardFormatterSet(7), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 8191.0f, 0.0f, "Output", "", standardFormatterSet(7), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 8191.0f, 0.0f, "Reduction", "", standardFormatterSet(7), nullptr, 0, 0 },
};

} // namespace

ToyLinkedStorage::ToyLinkedStorage(int32_t meterCount)
{
    defineUnits(kUnits);
    setAddressMap(kMap);
    // Clamped because the table has three rows: -1 becomes 0 and 5 becomes 3.
    setMeterParameters(kMeters, std::clamp(meterCount, 0, kToyMaxMeters));
}

ToyLinkedStorage::~ToyLinkedStorage() = default;

// Checks against the table, not the configured count, so index 0 answers 5 even with no meters
// set. An index outside 0..2 gives kNoAddress.
uint16_t ToyLinkedStorage::meterToDeviceMeter(int32_t i) const
{
    return i >= 0 && i < kToyMaxMeters ? kToyDeviceMeters[i] : kNoAddress;
}

const ParameterDescriptor* ToyLinkedStorage::parameters()
{
    return kParams;
}

const ProgramDescriptor* ToyLinkedStorage::programs()
{
    return kPrograms;
}
