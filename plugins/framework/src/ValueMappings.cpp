/*
 * Converts parameter values between the normalized range 0..1 and plain units, using linear,
 * stepped, logarithmic, bent logarithmic and decade curves. Where a curve has both directions,
 * they undo each other apart from float rounding. The logarithmic ones work on the ratio max /
 * min, so min must not be 0 and both limits need the same sign.
 */
#include "framework/ValueMappings.h"

#include <cmath>
#include <cstdint>

#include "CNumber.h"

using qb::framework::detail::narrowToFloat;
using qb::framework::detail::truncToInt32;

namespace {

// Half away from zero, computed in double as the tables were made.
int32_t roundHalfAway(float v)
{
    const double d = v;
    return truncToInt32(d < 0.0 ? d - 0.5 : d + 0.5);
}

} // namespace

float linearToPlain(float normalized, float min, float max)
{
    return (max - min) * normalized + min;
}

float linearToNormalized(float plain, float min, float max)
{
    // The range is the divisor, so min and max must differ.
    return (plain - min) / (max - min);
}

float stepToPlain(float normalized, float min, float max)
{
    const float v = (max - min) * normalized + min;
    // At exactly 0 the value is passed on without rounding, elsewhere halves go away from zero:
    // with 0..3, a normalized 0.5 gives 1.5 and then 2.
    const int32_t k = normalized == 0.0f ? truncToInt32(v) : roundHalfAway(v);
    return static_cast<float>(static_cast<int16_t>(k));
}

float roundToPlain(float normalized, float min, float max)
{
    const float v = (max - min) * normalized + min;
    return static_cast<float>(roundHalfAway(v));
}

float logToPlain(float normalized, float min, float max)
{
    // Equal steps multiply by equal ratios: for 20..20000 the middle, 0.5, gives about 632, not
    // 10010.
    return min * std::exp(std::log(max / min) * normalized);
}

float logToNormalized(float plain, float min, float max)
{
    // Written as a negation so that NaN is caught too, along with 0 and negative values.
    if (!(plain > 0.0f))
        return 0.0f;
    return std::log(plain / min) / std::log(max / min);
}

float curve065ToPlain(float normalized, float min, float max)
{
    const float p = narrowToFloat(std::pow(double(normalized), 0.65));
    return min * std::exp(p * std::log(max / min));
}

float curve065ToNormalized(float plain, float min, float max)
{
    const float r = std::log(plain / min) / std::log(max / min);
    // The exponent is 1 / 0.65, which undoes the power in curve065ToPlain().
    return narrowToFloat(std::pow(double(r), 1.5384615384615383));
}

float curve1164ToPlain(float normalized, float min, float max)
{
    const float p = narrowToFloat(std::pow(double(normalized), 1.164));
    return min * std::exp(p * std::log(max / min));
}

float curve1164ToNormalized(float plain, float min, float max)
{
    const float r = std::log(plain / min) / std::log(max / min);
    // The exponent is 1 / 1.164, the inverse of the one in curve1164ToPlain().
    return narrowToFloat(std::pow(double(r), 0.859106529209622));
}

float decadeToPlain(float normalized, float /*min*/, float /*max*/)
{
    // The limits play no part: 0 gives 0.1, 0.5 gives 1 and 1 gives 10.
    return narrowToFloat(std::pow(10.0, (double(normalized) - 0.5) * 2.0));
}

float decadeToNormalized(float plain, float /*min*/, float /*max*/)
{
    return narrowToFloat(std::log(double(plain)) * 0.5 / std::log(10.0) + 0.5);
}
