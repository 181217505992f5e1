#pragma once
// Sample-offset arithmetic of the timed buffers: saturates instead of overflowing.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qb::framework::detail {

inline int32_t addOffsets(int64_t a, int64_t b)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace qb::framework::detail
