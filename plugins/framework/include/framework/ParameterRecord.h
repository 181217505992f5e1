#pragma once
// Records of the parameter storage and the static descriptor tables effects fill it from.

#include <array>
#include <cstdint>
#include <vector>

#include "framework/OFormatterSet.h"

// Parameter kinds.
enum OParameterKind : int32_t {
    kParameterUndefined = -1,
    kParameterContinuous = 0,
    kParameterList = 1,
    kParameterOnOff = 2,
};

// Parameter flags.
enum OParameterFlags : int32_t {
    kParameterNotAutomatable = 0x08,
    kParameterIsBypass = 0x10,
};

// A text of the storage: at most 255 characters, always terminated.
using OText256 = std::array<char, 256>;

struct ParameterRecord {
    int32_t kind = kParameterUndefined;
    float min = 0.0f; // smallest plain value
    float max = 1.0f; // largest plain value
    float step = 0.0f; // normalized increment of one plain step (0 = none stored)
    OText256 name {};
    OText256 units {}; // "ms", "Hz", "dB"
    OTextFormatter textFormatter = nullptr;
    OToPlainFormatter toPlainFormatter = nullptr;
    OToNormalizedFormatter toNormalizedFormatter = nullptr;
    std::vector<OText256> listStrings; // list entries, or off (0) / on (1) texts
    int32_t flags = 0; // OParameterFlags
    int32_t unitId = 0; // 0 = root unit
};

struct ProgramRecord {
    OText256 name {};
    std::vector<float> values; // normalized value per parameter
    std::vector<float> defaults; // normalized default per parameter
};

struct UnitDefinition {
    int32_t id = 0;
    int32_t parentId = 0;
    OText256 name {};
};

// Static table row of one parameter. formatters must not be null; listStrings is a
// null-terminated array or null.
struct ParameterDescriptor {
    int32_t kind;
    float min;
    float max;
    float step;
    const char* name;
    const char* units;
    const OFormatterSet* formatters;
    const char* const* listStrings;
    int32_t flags;
    int32_t unitId;
};

// Static table row of one program: plain values, one per parameter.
struct ProgramDescriptor {
    const char* name;
    const float* values;
};

// Static table row of one unit; a table ends with an entry whose id is 0.
struct UnitDescriptor {
    int32_t id;
    int32_t parentId;
    const char* name;
};
