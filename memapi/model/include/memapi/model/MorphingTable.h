// Morphing-table records: the channel strips' morph slots and morph sets as a client edits
// them, applied to an image in one go.
#pragma once

#include "memapi/model/ParamMemoryModel.h"

#include <cstdint>
#include <span>

namespace qb::mem {

// One 12-byte record. A record whose address is kMorphTableEndAddress ends the table; its
// value is the caller's notify-only flag.
struct MorphTableEntry {
    std::uint16_t address; // parameter address; 163 and above are skipped
    std::uint16_t index; // element index
    std::int32_t value;
    std::uint16_t channel; // instance of the parameter's block
    std::uint16_t unused;
};
static_assert(sizeof(MorphTableEntry) == 12, "record layout of the client interface");

inline constexpr std::uint16_t kMorphTableEndAddress = 0xFFFF;

// Stores the records up to the end record (or the span's end): clamped, rules run, mirrored
// to the stereo partner. The block bits of every store go to the notify mask. Returns the
// OR of the stores' statuses (negative when any store failed; the others stay stored).
int writeMorphingTable(ParamMemoryModel& model, std::span<const MorphTableEntry> records);

} // namespace qb::mem
