/*
 * Packs a morph table and a four-byte identifier into a block of fixed size, and turns such a
 * block into a list of parameter writes. Numbers are stored with the high byte first whatever the
 * host. buildMorphParameterWrites() checks the block before it touches its output, so a wrong size
 * or tag leaves the caller's list as it was.
 */
#include "chstrip/MorphBlock.h"

#include "chstrip/ChStripDevice.h"
#include "chstrip/ChStripMorphTable.h"

namespace qb::chstrip {
namespace {

uint16_t bigEndian16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

} // namespace

MorphBlock packMorphBlock(const MorphTable& table, const std::array<uint8_t, 4>& id)
{
    // Starts from zeros, so bytes that no field covers have a fixed value.
    MorphBlock block {};
    for (int i = 0; i < 4; ++i) {
        block[std::size_t(i)] = uint8_t(kMorphBlockTag >> (24 - 8 * i));
        block[std::size_t(kMorphBlockIdOffset + i)] = id[std::size_t(i)];
    }
    for (int32_t s = 0; s < kMorphSlots; ++s) {
        for (int32_t j = 0; j < kMorphColumns; ++j) {
            const auto v = uint16_t(table[std::size_t(s)][std::size_t(j)]);
            const auto at = std::size_t(kMorphBlockSlotOffset + kMorphBlockSlotSize * s + 2 * j);
            block[at] = uint8_t(v >> 8);
            block[at + 1] = uint8_t(v);
        }
    }
    return block;
}

MorphBlockResult checkMorphBlock(const uint8_t* block, int64_t size)
{
    // The size comes first, as the tag may only be read from a complete block.
    if (size != kMorphBlockSize || !block) {
        return kMorphBlockBadSize;
    }
    const uint32_t tag
        = uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3];
    return tag == kMorphBlockTag ? kMorphBlockOk : kMorphBlockBadTag;
}

MorphBlockResult buildMorphParameterWrites(
    const char* name, const uint8_t* block, int64_t size, uint16_t unit, MorphWrites& out)
{
    const MorphName text = morphName(name);
    if (const MorphBlockResult check = checkMorphBlock(block, size); check != kMorphBlockOk) {
        return check;
    }
    // The identifier as a bounded string copy: its bytes up to the first zero, zeros after.
    uint8_t id[4] = {};
    // Bytes 65, 0, 66, 67 give 65, 0, 0, 0: nothing after the first zero is taken over.
    for (int i = 0; i < 4 && block[kMorphBlockIdOffset + i] != 0; ++i) {
        id[i] = block[kMorphBlockIdOffset + i];
    }

    out = {};
    std::size_t r = 0;
    for (int i = 0; i < kMorphNameSize; ++i) {
        out[r++] = { kMorphSystemName, uint16_t(i), int8_t(text[std::size_t(i)]), unit, 0 };
    }
    for (int i = 0; i < 4; ++i) {
        out[r++] = { kMorphSystemId, uint16_t(i), int8_t(id[i]), unit, 0 };
    }
    for (int s = 0; s < kMorphSlots; ++s) {
        const uint8_t* slot = block + kMorphBlockSlotOffset + kMorphBlockSlotSize * s;
        for (int j = 0; j < kMorphColumns; ++j) {
            // The kind carries the column, and the index counts slots across units, so unit 1
            // starts at kMorphSlots.
            out[r++] = { uint16_t(kMorphFirstSlotKind + j), 0, bigEndian16(slot + 2 * j),
                uint16_t(unit * kMorphSlots + s), 0 };
        }
    }
    // The list needs room for this end entry after the name, the identifier and all slots.
    out[r] = { kMorphTableEnd, 0, 0, 0, 0 };
    return kMorphBlockOk;
}

} // namespace qb::chstrip
