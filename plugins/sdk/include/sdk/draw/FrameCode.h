#pragma once
// Test strips encode each frame's index in its colour, so one sampled pixel tells which
// frame was drawn: red 0x40, then the index's high and low bytes in green and blue.

#include <cstdint>

namespace qb::draw {

// 0xRRGGBB of frame `index` (0..65535).
constexpr uint32_t frameCodeRgb(int index)
{
    return 0x400000u | (static_cast<uint32_t>(index) & 0xFFFFu);
}

// The frame index a colour encodes, or -1 when it is no frame code.
constexpr int frameCodeIndex(uint32_t rgb)
{
    return (rgb & 0xFF0000u) == 0x400000u ? static_cast<int>(rgb & 0xFFFFu) : -1;
}

} // namespace qb::draw
