#pragma once
// The reverb plug-in's parameter set: twelve parameter rows, six presets and the map of
// parameters to device addresses. Plain values are parameter steps.

#include <array>
#include <cstdint>

#include "framework/ParameterRecord.h"

namespace qb::reverb {

enum ReverbParameter : int32_t {
    kParamReverbTime = 0,
    kParamInitialDelay,
    kParamDecay,
    kParamRoomSize,
    kParamDiffusion,
    kParamHpf,
    kParamLpf,
    kParamHighRatio,
    kParamLowRatio,
    kParamLowFreq,
    kParamMix,
    kParamBypass,
    kReverbParameterCount
};
inline constexpr int32_t kReverbProgramCount = 6;

// The framework's parameter and program tables of the reverb.
const std::array<ParameterDescriptor, kReverbParameterCount>& reverbParameterDescriptors();
const std::array<ProgramDescriptor, kReverbProgramCount>& reverbProgramDescriptors();

// Device parameter addresses: the reverb type, then one per parameter.
inline constexpr uint16_t kReverbTypeAddress = 50;
inline constexpr uint16_t kNoDeviceAddress = 0xFFFF;

// One (parameter index, device address) pair of the storage's address map.
struct ReverbAddress {
    int32_t index;
    int32_t address;
};
// In the order the storage is given it; the framework's end entry (index -2) is not part
// of the array.
const std::array<ReverbAddress, kReverbParameterCount>& reverbAddressMap();
// Device address of parameter index, kNoDeviceAddress when unmapped.
uint16_t reverbParameterAddress(int32_t index);
// The reverb's device addresses in the order a device block is copied: the type, Bypass,
// then 51..61.
const std::array<uint16_t, 13>& reverbCopyOrder();

} // namespace qb::reverb
