#pragma once
// Float-to-integer conversions for frame, index and pixel arithmetic of the editors. A value
// that is not a number becomes 0 and values beyond the int32 range take its nearest end, so a
// NaN or huge control value selects an edge frame instead of being undefined behaviour.
// Ordinary values convert exactly as a cast does (toward zero).

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t oSaturatingTrunc(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Rounded up to the next whole number first.
inline int32_t oSaturatingCeil(double v)
{
    return oSaturatingTrunc(std::ceil(v));
}
