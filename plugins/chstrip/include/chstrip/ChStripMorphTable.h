#pragma once
// The channel strip's morph table: nine Prime Zone slots of the compressor and EQ settings
// that the Morph parameter moves between, plus an always-empty tenth row that ends the
// search above the last slot. Constant data and value types; any thread.

#include <array>
#include <cstdint>

namespace qb::chstrip {

inline constexpr int32_t kMorphSlots = 9;
inline constexpr int32_t kMorphRows = 10;
// Column j holds the plain value (a step) of parameter j + 1 (Attack .. Total Gain).
inline constexpr int32_t kMorphColumns = 17;
// A row holding this value anywhere counts as empty.
inline constexpr int16_t kMorphEmpty = -1;
// Morph plain range 0..120: one slot every 15 steps.
inline constexpr int32_t kMorphStepsPerSlot = 15;

using MorphRow = std::array<int16_t, kMorphColumns>;
using MorphTable = std::array<MorphRow, kMorphRows>;

// A 255-character name and its terminator: the program name and the morph-data names.
inline constexpr int32_t kMorphNameSize = 256;
using MorphName = std::array<char, kMorphNameSize>;

// The table every new effect starts with: the device's own "01 Basic" data set.
const MorphTable& initialMorphTable();

// name cut to at most 255 bytes, never inside a UTF-8 sequence, zero-padded.
MorphName morphName(const char* name);

} // namespace qb::chstrip
