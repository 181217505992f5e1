/*
 * Compares the functions that map a normalized value to a plain one and back, and those that print
 * a plain value, with tables of expected results. The mappings share one signature, so rows can
 * hold them as function pointers. standardFormatterSet then bundles a text function with a pair of
 * mappings under a number, and the last table checks what the numbers select.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>

#include "framework/OFormatterSet.h"
#include "framework/ValueFormatters.h"
#include "framework/ValueMappings.h"
#include "testsupport/CommaLocale.h"

namespace {

constexpr float kQuietNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Mapping = float (*)(float, float, float);

// The decade rows pass 0 for min and max: that mapping follows 10^(2v - 1), which gives 0.1, 1 and
// 10 for 0, 0.5 and 1 without them.
struct MappingCase {
    const char* name;
    Mapping fn;
    float in, min, max;
    float expected;
    float tolerance; // 0 = exact
};

// stepToPlain truncates at exactly 0, so -3.5 gives -3, and otherwise rounds half away from zero:
// 0.0625 over -3..5 is -2.5 and gives -3. It then narrows to 16 bits, so 40000 becomes 40000 -
// 65536 = -25536. roundToPlain lacks the zero case and gives -4 for -3.5, and it saturates at the
// int32_t limit. The logarithmic middle is 20 * 1000^0.5 = 632.46.
const MappingCase kMappingCases[] = {
    { "StepAtZeroTruncates", stepToPlain, 0.0f, -3.0f, 5.0f, -3.0f, 0 },
    { "StepAtZeroTruncatesTowardZero", stepToPlain, 0.0f, -3.5f, 5.0f, -3.0f, 0 },
    { "StepRoundsTheMiddle", stepToPlain, 0.5f, -3.0f, 5.0f, 1.0f, 0 },
    { "StepRoundsUpFromPointSix", stepToPlain, 0.06f, 0.0f, 10.0f, 1.0f, 0 },
    { "StepRoundsHalfAwayFromZero", stepToPlain, 0.05f, 0.0f, 10.0f, 1.0f, 0 },
    { "StepRoundsNegativeHalfAway", stepToPlain, 0.0625f, -3.0f, 5.0f, -3.0f, 0 },
    { "StepNarrowsToSixteenBits", stepToPlain, 1.0f, 0.0f, 40000.0f, -25536.0f, 0 },
    { "StepOfNaNIsZero", stepToPlain, kQuietNaN, 0.0f, 10.0f, 0.0f, 0 },
    { "RoundHasNoZeroCase", roundToPlain, 0.0f, -3.5f, 5.0f, -4.0f, 0 },
    { "RoundHalfAway", roundToPlain, 0.25f, -1.0f, 1.0f, -1.0f, 0 },
    { "RoundOfHugeSaturates", roundToPlain, 1e30f, 0.0f, 10.0f, 2147483647.0f, 0 },
    { "RoundOfNaNIsZero", roundToPlain, kQuietNaN, 0.0f, 10.0f, 0.0f, 0 },
    { "LinearToPlain", linearToPlain, 0.25f, -10.0f, 10.0f, -5.0f, 0 },
    { "LinearToNormalized", linearToNormalized, -5.0f, -10.0f, 10.0f, 0.25f, 0 },
    { "LogMiddle", logToPlain, 0.5f, 20.0f, 20000.0f, 632.46f, 0.01f },
    { "LogBottom", logToPlain, 0.0f, 20.0f, 20000.0f, 20.0f, 0 },
    { "LogToNormalizedOfZero", logToNormalized, 0.0f, 20.0f, 20000.0f, 0.0f, 0 },
    { "LogToNormalizedOfNegative", logToNormalized, -5.0f, 20.0f, 20000.0f, 0.0f, 0 },
    { "LogToNormalizedTop", logToNormalized, 20000.0f, 20.0f, 20000.0f, 1.0f, 1e-6f },
    { "Curve065Top", curve065ToPlain, 1.0f, 20.0f, 20000.0f, 20000.0f, 0.05f },
    { "Curve065Middle", curve065ToPlain, 0.5f, 1.0f, 100.0f, 18.818f, 0.001f },
    { "Curve065ToNormalizedTop", curve065ToNormalized, 20000.0f, 20.0f, 20000.0f, 1.0f, 1e-6f },
    { "Curve1164Middle", curve1164ToPlain, 0.5f, 1.0f, 100.0f, 7.8081f, 0.001f },
    { "Curve1164ToNormalizedBottom", curve1164ToNormalized, 1.0f, 1.0f, 100.0f, 0.0f, 0 },
    { "DecadeBottom", decadeToPlain, 0.0f, 0.0f, 0.0f, 0.1f, 1e-7f },
    { "DecadeMiddle", decadeToPlain, 0.5f, 0.0f, 0.0f, 1.0f, 0 },
    { "DecadeTop", decadeToPlain, 1.0f, 0.0f, 0.0f, 10.0f, 0 },
    { "DecadeToNormalizedOfOne", decadeToNormalized, 1.0f, 0.0f, 0.0f, 0.5f, 0 },
    { "DecadeToNormalizedOfTen", decadeToNormalized, 10.0f, 0.0f, 0.0f, 1.0f, 1e-7f },
    { "DecadeBeyondTheFloatRangeIsInfinite", decadeToPlain, 1e30f, 0.0f, 0.0f, kInf, 0 },
};

class ValueMappingRows : public testing::TestWithParam<MappingCase> { };

TEST_P(ValueMappingRows, MapsAsTheTablesExpect)
{
    const MappingCase& c = GetParam();
    const float got = c.fn(c.in, c.min, c.max);
    // A tolerance of 0 asks for the exact float, which suits the rounded and saturated results;
    // most points on the curves need some slack.
    if (c.tolerance == 0) {
        EXPECT_EQ(got, c.expected);
    } else {
        EXPECT_NEAR(got, c.expected, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ValueMappingRows, testing::ValuesIn(kMappingCases),
    [](const auto& info) { return std::string(info.param.name); });

// The table checks single calls; this feeds the result of one direction into the other, at points
// away from the ends.
TEST(ValueMappings, CurvesRoundTrip)
{
    for (float v : { 0.1f, 0.5f, 0.9f }) {
        EXPECT_NEAR(curve065ToNormalized(curve065ToPlain(v, 20.0f, 20000.0f), 20.0f, 20000.0f), v, 1e-5f);
        EXPECT_NEAR(curve1164ToNormalized(curve1164ToPlain(v, 20.0f, 20000.0f), 20.0f, 20000.0f), v, 1e-5f);
        EXPECT_NEAR(logToNormalized(logToPlain(v, 20.0f, 20000.0f), 20.0f, 20000.0f), v, 1e-5f);
    }
}

// ---- texts ----------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    void (*fn)(float, char*);
    float value;
    const char* text;
};

// The width is a minimum, so formatInt2 does not cut 123, and 1e20 prints in full with the digits
// of the nearest float. formatInt narrows to 16 bits, 70000 - 65536 = 4464, where formatLong
// saturates. Two formats transform the value first: 0.26 * 10 = 2.60 and 0.5 * 9 + 1 = 5.50. At
// -54 the level formatter prints [] in place of a number.
const FormatCase kFormatCases[] = {
    { "IntTruncates", formatInt, -3.7f, "-3" },
    { "IntNarrowsToSixteenBits", formatInt, 70000.0f, "4464" },
    { "IntOfNaN", formatInt, kQuietNaN, "0" },
    { "Int03PadsWithZeros", formatInt03, 7.0f, "007" },
    { "Int03NegativeKeepsTheSignFirst", formatInt03, -7.0f, "-07" },
    { "Int2Pads", formatInt2, 5.0f, " 5" },
    { "Int2Overflows", formatInt2, 123.0f, "123" },
    { "LongSaturates", formatLong, 3e9f, "2147483647" },
    { "LongTruncates", formatLong, -12.9f, "-12" },
    { "Fixed10_3", formatFixed10_3, 2.6f, "     2.600" },
    { "Fixed10_3Wide", formatFixed10_3, 1e20f, "100000002004087734272.000" },
    { "Fixed10_2", formatFixed10_2, -1234.567f, "  -1234.57" },
    { "Fixed6_2HalfToEven", formatFixed6_2, 0.125f, "  0.12" },
    { "Fixed5_2", formatFixed5_2, 2.6f, " 2.60" },
    { "Fixed5_2Infinite", formatFixed5_2, kInf, "  inf" },
    { "Fixed5_2NaN", formatFixed5_2, kQuietNaN, "  nan" },
    { "Fixed5_1NegativeZero", formatFixed5_1, -0.04f, " -0.0" },
    { "Fixed5_3", formatFixed5_3, 1.0f, "1.000" },
    { "Times10", formatFixed5_2Times10, 0.26f, " 2.60" },
    { "NinePlusOne", formatFixed5_2NinePlusOne, 0.5f, " 5.50" },
    { "LevelFloor", formatLevelWithFloor, -54.0f, "[]" },
    { "LevelAboveTheFloor", formatLevelWithFloor, -53.9f, "   -53.900" },
};

class ValueFormatterRows : public LocaleRows<FormatCase> { };

TEST_P(ValueFormatterRows, CLocaleTextWhateverTheProcessLocale)
{
    const FormatCase& c = row();
    char text[256];
    // Filled without a zero byte, so the formatter must write its own terminator for the
    // comparison to match.
    std::memset(text, 'x', sizeof text);
    c.fn(c.value, text);
    EXPECT_STREQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, ValueFormatterRows, QB_LOCALE_ROWS(kFormatCases), LocaleRowName());

// The plain value at the middle of 1..100 shows which mapping a set holds: linear gives 1 + 0.5 *
// 99 = 50.5, the rounding sets give 51, the logarithmic ones 100^0.5 = 10, and set 17, a decade,
// gives 1 regardless of the range.
struct SetCase {
    int32_t number;
    const char* textOf2_5;
    float plainOfHalf; // to-plain of 0.5 over 1..100
};

// The numbering is referred to by every parameter table: it must not move.
const SetCase kSetCases[] = {
    { 1, "     2.500", 50.5f },
    { 2, "      2.50", 50.5f },
    { 3, "  2.50", 50.5f },
    { 4, "2.500", 50.5f },
    { 5, " 2.50", 50.5f },
    { 6, "  2.5", 50.5f },
    { 7, "2", 51.0f },
    { 8, "002", 51.0f },
    { 9, " 2", 51.0f },
    { 10, "2", 51.0f },
    { 11, "     2.500", 10.0f },
    { 12, " 2.50", 10.0f },
    { 13, "  2.50", 10.0f },
    { 14, "      2.50", 10.0f },
    { 15, "25.00", 50.5f },
    { 16, "23.50", 50.5f },
    { 17, " 2.50", 1.0f },
    { 18, "     2.500", 50.5f },
    { 19, " 2.50", 18.818f },
    { 20, " 2.50", 7.8081f },
};

class StandardFormatterSets : public testing::TestWithParam<SetCase> { };

TEST_P(StandardFormatterSets, NumberedSetFormatsAndMaps)
{
    const SetCase& c = GetParam();
    const OFormatterSet* set = standardFormatterSet(c.number);
    ASSERT_NE(set, nullptr);
    char text[256] = {};
    set->text(2.5f, text);
    EXPECT_STREQ(text, c.textOf2_5);
    const float plain = set->toPlain(0.5f, 1.0f, 100.0f);
    EXPECT_NEAR(plain, c.plainOfHalf, 0.001f);
    // The wide tolerance is for the rounding sets: 51 maps back to 50 / 99 = 0.505, not 0.5.
    EXPECT_NEAR(set->toNormalized(plain, 1.0f, 100.0f), 0.5f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Rows, StandardFormatterSets, testing::ValuesIn(kSetCases),
    [](const auto& info) { return "Set" + std::to_string(info.param.number); });

TEST(StandardFormatterSets, NumbersOutsideTheTableHaveNoSet)
{
    // The table is numbered from 1 to 20, so 0 and 21 are the first numbers outside it.
    EXPECT_EQ(standardFormatterSet(0), nullptr);
    EXPECT_EQ(standardFormatterSet(21), nullptr);
    EXPECT_EQ(standardFormatterSet(-1), nullptr);
}

} // namespace
