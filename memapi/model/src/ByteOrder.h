// Byte-order helpers of the blob reader and writer; callers check bounds.
#pragma once

#include <cstdint>

namespace qb::mem::bytes {

inline std::uint16_t loadBe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline void storeBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Reads `size` (1..4) bytes, least significant first unless bigEndian.
inline std::uint32_t loadUnsigned(const std::uint8_t* p, unsigned size, bool bigEndian)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) {
        const std::uint8_t b = bigEndian ? p[i] : p[size - 1 - i];
        v = (v << 8) | b;
    }
    return v;
}

// Writes the low `size` bytes of v, least significant first.
inline void storeLe(std::uint8_t* p, std::uint32_t v, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace qb::mem::bytes
