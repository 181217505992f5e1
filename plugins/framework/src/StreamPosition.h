#pragma once
// Position arithmetic shared by the framework's own streams.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qb::framework::detail {

// Sum of two counts, saturated to int32 instead of overflowing.
inline int32_t addClamped(int64_t a, int64_t b)
{
    const int64_t sum = a + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// New position after seek(offset, origin), clamped to 0..size; unknown origins keep it.
inline int32_t seekPosition(int32_t position, int32_t size, int32_t offset, int32_t origin)
{
    int64_t target = position;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(position) + offset;
        break;
    case 2:
        target = int64_t(size) + offset;
        break;
    default:
        break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(target, 0, size));
}

} // namespace qb::framework::detail
