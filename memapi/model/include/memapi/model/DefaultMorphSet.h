// The device's default morph data set: every channel strip starts with it and a reset brings
// it back; a new channel-strip effect starts with the same slots. Constant data; any thread.
#pragma once

#include "memapi/model/ParamGroup.h"
#include "memapi/model/ParamTable.h"

#include <array>
#include <cstdint>

namespace qb::mem {

// Slot s, entry i: raw value of the morph-slot parameter MorphCompAttack + i (a step of the
// strip parameter morphControlledParams()[i]).
inline constexpr std::array<std::array<std::uint16_t, kMorphValueCount>, kMorphSlotsPerStrip>
    kDefaultMorphSlots = { {
        { 184, 159, 30, 1, 100, 70, 30, 133, 12, 112, 180, 72, 180, 12, 32, 180, 180 },
        { 165, 170, 45, 1, 100, 70, 50, 205, 12, 116, 151, 53, 210, 14, 30, 152, 180 },
        { 147, 181, 60, 1, 100, 94, 71, 260, 12, 113, 100, 71, 269, 16, 28, 89, 180 },
        { 181, 135, 73, 1, 100, 64, 69, 135, 12, 118, 174, 67, 187, 16, 30, 163, 180 },
        { 215, 90, 86, 1, 90, 56, 68, 43, 12, 112, 260, 68, 105, 19, 31, 245, 180 },
        { 200, 83, 73, 0, 100, 64, 50, 138, 12, 113, 234, 80, 158, 16, 32, 250, 180 },
        { 185, 76, 60, 0, 100, 80, 32, 234, 12, 115, 180, 96, 160, 16, 36, 252, 180 },
        { 135, 118, 88, 1, 100, 70, 75, 254, 12, 116, 230, 107, 191, 16, 30, 208, 180 },
        { 95, 126, 96, 2, 100, 64, 119, 274, 12, 118, 285, 111, 210, 16, 11, 144, 180 },
    } };

// MorphSystemId bytes and MorphSystemName of the set.
inline constexpr std::array<char, 4> kDefaultMorphId = { '0', '0', '0', '1' };
inline constexpr char kDefaultMorphName[] = "01 Basic";

} // namespace qb::mem
