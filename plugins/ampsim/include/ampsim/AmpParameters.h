#pragma once
// The parameter set of each amp model: its parameter rows and three factory programs, the
// four meter parameters every model adds, the map of its parameters onto the device's amp
// memory and the effect type it reports. The module's storage is set up from these tables;
// an amp's state is one value per parameter before the meters. Constant data: [any-thread].

#include <cstdint>
#include <span>

#include "ampsim/AmpModel.h"
#include "framework/ParameterRecord.h"

namespace qb::ampsim {

// One (parameter index, device address) pair of a model's address map.
struct AmpAddress {
    int32_t index;
    int32_t address;
};
// The framework's end of an address map.
inline constexpr int32_t kAddressMapEnd = -2;

// Every model's BYPASS lies at this device address.
inline constexpr int32_t kBypassDeviceAddress = 87;

inline constexpr int32_t kAmpProgramCount = 3;
inline constexpr int32_t kAmpMeterCount = 4;

struct AmpParameterSet {
    AmpModel model;
    // The model's parameters in index order, before the four meters.
    std::span<const ParameterDescriptor> parameters;
    // "Init1", "Init2", "Init3": the same plain values, one per parameter.
    std::span<const ProgramDescriptor, kAmpProgramCount> programs;
    // One pair per parameter in the order the storage is given them, then the end entry
    // (index kAddressMapEnd).
    std::span<const AmpAddress> addressMap;
    // The effect type the storage reports to the device and the host extension.
    int32_t effectTypeId;
};

// The tables of a model (kCount is not a model: LEAD's tables answer).
const AmpParameterSet& ampParameters(AmpModel model);

// "Input L", "Input R", "Output L", "Output R": 0..8191 device meter values in "dB", shown
// as the device's level texts. Added after every model's parameters.
std::span<const ParameterDescriptor, kAmpMeterCount> ampMeterParameters();

// The device meter position of meter 0..3 (32, 34, 36, 38); -1 for any other index.
int32_t meterToDeviceMeter(int32_t meter);

// The device address of a model's parameter index; -1 when the map has none.
int32_t deviceAddressOf(AmpModel model, int32_t index);

} // namespace qb::ampsim
