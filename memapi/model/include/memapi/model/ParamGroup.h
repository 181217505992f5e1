// Blocks of the image that hold several instances of the same record.
#pragma once

#include <cstdint>

namespace qb::mem {

// One entry of the group table; the table ends with an entry whose id is 0.
struct ParamGroup {
    std::uint16_t id;
    std::uint16_t count; // instances
    std::uint32_t recordSize; // bytes between instances
};

// Group ids used by ParamDescriptor::group.
enum ParamGroupId : std::int16_t {
    NoGroup = 0,
    InputChannelGroup = 1, // 4 x 15
    ChannelStripGroup = 2, // 4 x 32
    GuitarEffectGroup = 3, // 1 x 74
    HeadAmpGroup = 4, // 2 x 2
    MorphSlotGroup = 5, // 36 x 26 (slot s of strip c is instance 9c + s)
    MorphSetGroup = 6, // 4 x 260
};

inline constexpr unsigned kInputChannels = 4;
inline constexpr unsigned kChannelStrips = 4;
inline constexpr unsigned kMorphSlotsPerStrip = 9;

} // namespace qb::mem
