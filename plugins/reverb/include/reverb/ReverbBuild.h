#pragma once
// What differs between the three reverb modules (hall, plate, room), and the description
// values the module factory and the host adapters read.

#include <cstdint>

#include "reverb/ReverbType.h"

namespace qb::reverb {

// A class id as the four 32-bit words of its registry form
// {w1-w2hi-w2lo-w3hi w3lo-w4}.
struct ReverbClassId {
    uint32_t w1;
    uint32_t w2;
    uint32_t w3;
    uint32_t w4;
};

struct ReverbBuild {
    ReverbType type;
    int32_t initialProgram; // program selected when an instance is made
    const char* pluginName; // the controller's name adds " Controller"
    uint32_t uniqueId; // four-character code, big-endian bytes ('64vh')
    const char* version;
    const char* vendor;
    const char* vendorUrl;
    const char* vendorEmail;
    const char* category;
    bool stereo; // buses "Stereo In" / "Stereo Out"
    int32_t meterCount; // meters declared to the host
    ReverbClassId processorId;
    ReverbClassId controllerId;
};

// The build of a type (clamped to the three types).
const ReverbBuild& reverbBuild(ReverbType type);

} // namespace qb::reverb
