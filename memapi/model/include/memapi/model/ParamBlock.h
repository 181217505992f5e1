// The eleven blocks of the 2274-byte image.
#pragma once

#include <cstdint>

namespace qb::mem {

enum class ParamBlock : std::uint8_t {
    InputChannel,
    DawSend,
    ChannelStrip,
    Reverb,
    GuitarEffect,
    Master,
    Patch,
    HeadAmp,
    System,
    MorphSet,
    MorphSlot,
    Count
};

struct ParamBlockInfo {
    ParamBlock block;
    const char* name;
    std::int16_t group; // ParamGroupId, 0 for a single block
    std::uint16_t instances;
    std::uint32_t recordSize; // bytes per instance (the whole block for a single block)
    std::uint32_t firstByte; // image offset of instance 0
    std::uint32_t blockBits; // notify-mask bits of the block's parameters
};

} // namespace qb::mem
