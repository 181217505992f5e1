#pragma once
// The morph block: one Prime Zone data set as 512 bytes, big-endian. It is the whole content
// of a ".pzqx" file, what the effect loads its slots from and stores them into, and what the
// storage sends into the device's morph memory.
//
//   0    "PZBX"
//   4    three header words (written 0)
//   16   morph identifier, four bytes (the device's MorphSystemId 0..3)
//   20   three header words (written 0)
//   32   nine slots of 40 bytes, slot s at 32 + 40 s: 17 unsigned 16-bit values (plain
//        values of parameters 1..17), then 6 bytes (written 0); 0xFFFF marks an empty slot
//   392  120 bytes not used
//
// Blocks come from files, so every function here checks the size and the tag and never
// reads beyond 512 bytes. Pure functions; any thread.

#include <array>
#include <cstdint>

#include "chstrip/ChStripMorphTable.h"
#include "memapi/IQBMemAPI.h"

namespace qb::chstrip {

inline constexpr int32_t kMorphBlockSize = 512;
inline constexpr uint32_t kMorphBlockTag = 0x505A4258; // "PZBX" as a big-endian word
inline constexpr int32_t kMorphBlockIdOffset = 16;
inline constexpr int32_t kMorphBlockSlotOffset = 32;
inline constexpr int32_t kMorphBlockSlotSize = 40;

// Records of one block write: 256 name, 4 identifier and 153 slot records, and the end.
inline constexpr int32_t kMorphWriteCount = 414;
using MorphWrites = std::array<MorphTableRecord, kMorphWriteCount>;

enum MorphBlockResult : int32_t {
    kMorphBlockOk = 0,
    kMorphBlockBadSize = 1,
    kMorphBlockBadTag = 2,
    kMorphBlockSendFailed = 3, // the memory server refused the writes
    kMorphBlockNoDevice = 4, // no memory server attached
};

using MorphBlock = std::array<uint8_t, kMorphBlockSize>;

// The block of slots 0..8 of table with the identifier: the tag, the slots' values
// big-endian, zeros everywhere else.
MorphBlock packMorphBlock(const MorphTable& table, const std::array<uint8_t, 4>& id);

// Whether block holds size bytes that make a morph block (size 512 and the tag).
MorphBlockResult checkMorphBlock(const uint8_t* block, int64_t size);

// The device writes of a data set for channel-strip unit: MorphSystemName 0..255 (name cut
// to 255 bytes, each byte as a signed 8-bit value, zeros after it), MorphSystemId 0..3 (the
// identifier up to its first zero byte, zeros after it), the 17 slot kinds of slots 0..8 on
// channel unit x 9 + slot (the raw big-endian values, 0xFFFF included), then the end record
// (kind 0xFFFF, value 0). out is written only on success; kMorphBlockBadSize or
// kMorphBlockBadTag otherwise.
MorphBlockResult buildMorphParameterWrites(
    const char* name, const uint8_t* block, int64_t size, uint16_t unit, MorphWrites& out);

} // namespace qb::chstrip
