/*
 * Converts meter readings into bar positions, display texts and normalized values. Two functions
 * place a floating-point level or gain on a bar by counting the thresholds it has reached. The
 * text functions do the same with integer device values: they cut the float to an integer, count
 * the lower bounds reached and use that count as the index of the text. The last three convert
 * between normalized values and device values on a scale of 8191.
 */
#include "chstrip/ChStripMeters.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "data/chstrip_gain_reduction_thresholds.h"
#include "data/chstrip_level_thresholds.h"

namespace qb::chstrip {
namespace {

// Lower bounds of the device values of each text (ascending) and the texts, one more.
constexpr int16_t kGainReductionBounds[] = { 5917, 6122, 6327, 6430, 6532, 6634, 6737, 6839, 6942, 7044, 7146,
    7249, 7300, 7351, 7402, 7454, 7505, 7556, 7591, 7626, 7658, 7694, 7728, 7761, 7797, 7831, 7863, 7899,
    7933, 7966, 8002, 8036, 8068, 8104, 8138, 8190 };
constexpr const char* kGainReductionTexts[] = { "-24.0", "-22.0", "-20.0", "-18.0", "-17.0", "-16.0", "-15.0",
    "-14.0", "-13.0", "-12.0", "-11.0", "-10.0", "-9.0", "-8.5", "-8.0", "-7.5", "-7.0", "-6.5", "-6.0",
    "-5.666", "-5.333", "-5.0", "-4.666", "-4.333", "-4.0", "-3.666", "-3.333", "-3.0", "-2.666", "-2.333",
    "-2.0", "-1.666", "-1.333", "-1.0", "-0.666", "-0.333", "0" };
static_assert(std::size(kGainReductionBounds) == 36 && std::size(kGainReductionTexts) == 37);

constexpr int16_t kLevelBounds[] = { 1733, 2037, 2578, 2804, 3108, 3528, 3773, 4079, 4492, 4789, 5097, 5303,
    5507, 5714, 5918, 6122, 6327, 6430, 6532, 6634, 6737, 6839, 6942, 7044, 7146, 7249, 7351, 7454, 7556,
    7658, 7761, 7863, 8170, 8191 };
constexpr const char* kLevelTexts[] = { "-oo", "-63", "-60", "-56", "-53", "-50", "-46", "-43", "-40", "-36",
    "-33", "-30", "-28", "-26", "-24", "-22", "-20", "-18", "-17", "-16", "-15", "-14", "-13", "-12", "-11",
    "-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "0", "OVER" };
static_assert(std::size(kLevelBounds) == 34 && std::size(kLevelTexts) == 35);

constexpr auto& kLevel = data::kChStripLevelThresholds;
constexpr auto& kGainReduction = data::kChStripGainReductionThresholds;
static_assert(std::size(kLevel) == 33 && std::size(kGainReduction) == 37);

// The count of bounds at or below the value is the text index, which is why each text table has
// one entry more than its bounds. For the level table 1732 gives 0 (\"-oo\"), 1733 gives 1
// (\"-63\") and 8191 gives 34 (\"OVER\"). The 16-bit cut turns 32768 into -32768, index 0.
template <std::size_t N> int32_t boundsReached(const int16_t (&bounds)[N], int32_t value)
{
    const auto v = int16_t(value); // the device value is a 16-bit word
    return int32_t(std::upper_bound(std::begin(bounds), std::end(bounds), v) - std::begin(bounds));
}

// Integer part of a plain value, limited to the 32-bit range (NaN gives 0).
int32_t deviceValueOf(float plain)
{
    if (!(plain == plain)) {
        return 0;
    }
    return int32_t(std::clamp(double(plain), -2147483648.0, 2147483647.0));
}

// There is no size argument: the caller's buffer needs at least 7 bytes, for texts such as
// \"-5.666\" and the terminator.
void copyText(const char* from, char* text)
{
    std::strcpy(text, from);
}

} // namespace

double levelToMeterPosition(double level)
{
    const double v = level + 0.0001;
    // Written as a negated comparison so that NaN also ends at 0.
    if (!(v >= kLevel[0])) {
        return 0.0;
    }
    if (v > kLevel[std::size(kLevel) - 1]) {
        return 1.0;
    }
    const auto reached = std::upper_bound(std::begin(kLevel), std::end(kLevel), v) - std::begin(kLevel);
    // From 1 to 33 thresholds are reached here, giving 1/34 to 33/34; the full 1.0 is kept for
    // values above the last threshold.
    return double(reached) / 34.0;
}

double gainReductionToMeterPosition(double gain)
{
    double x = gain;
    // The small offset lets a gain just under 1 count as no reduction: 0.9995 becomes 1.0005 and
    // returns 1.0 below.
    if (x < 1.0) {
        x += 0.001;
    }
    if (!(x > kGainReduction[0])) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    const auto reached = std::upper_bound(std::begin(kGainReduction), std::end(kGainReduction), x)
        - std::begin(kGainReduction);
    return double(reached - 1) / 36.0;
}

int32_t findTextIndex36(int32_t deviceValue)
{
    return boundsReached(kGainReductionBounds, deviceValue);
}
int32_t findMeterStepIndex(int32_t deviceValue)
{
    return boundsReached(kLevelBounds, deviceValue);
}

// Gives the lowest device value that shows text index + 1, so index 0 returns 1733, where \"-63\"
// begins. An index outside the table gives -1.
int32_t levelTextBound(int32_t index)
{
    if (index < 0 || index >= int32_t(std::size(kLevelBounds))) {
        return -1;
    }
    return kLevelBounds[index];
}

void formatTextIndex36(float deviceValue, char* text)
{
    copyText(kGainReductionTexts[findTextIndex36(deviceValueOf(deviceValue))], text);
}

void formatMeterStepText(float deviceValue, char* text)
{
    copyText(kLevelTexts[findMeterStepIndex(deviceValueOf(deviceValue))], text);
}

float meterToPlain(float normalized, float, float)
{
    // Adding 0.5 before the cut rounds to the nearest device value: 0.5 becomes 4095.5 + 0.5 =
    // 4096. NaN and negative sums give 0, and the cap below keeps the cast in range.
    const double v = double(normalized) * 8191.0 + 0.5;
    if (!(v >= 0.0)) {
        return 0.0f;
    }
    return float(uint32_t(std::min(v, 4294967295.0)));
}

float gainReductionMeterToNormalized(float plain, float, float)
{
    // Keeps the low 13 bits, so 8192 wraps to 0, whereas levelMeterToNormalized holds it at 1.
    return float(deviceValueOf(plain) & 0x1FFF) / 8191.0f;
}

float levelMeterToNormalized(float plain, float, float)
{
    const int32_t v = deviceValueOf(plain);
    return v > 8191 ? 1.0f : float(v) / 8191.0f;
}

} // namespace qb::chstrip
