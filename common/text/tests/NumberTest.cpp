/*
 * Checks number parsing and formatting: the accepted grammar, the limits of the integer range,
 * rounding, and independence from the locale. Decimal cases live in a table that runs through both
 * the 8-bit and the UTF-16 parser. A fixture switches the process to a comma-decimal locale for
 * the last test and back afterwards.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/Number.h"

using namespace qb::text;

namespace {

struct DecimalCase {
    const char* name;
    const char* text;
    // nullopt means the text must be refused.
    std::optional<double> value;
    // Rows that leave this out are parsed strictly, without trimming.
    Spaces spaces = Spaces::Reject;
};
// googletest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const DecimalCase& c, std::ostream* os)
{
    *os << c.name;
}

// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores. "inf", "nan" and hex forms are here because general number parsers often take them.
const DecimalCase kDecimalCases[] = {
    { "integer", "42", 42.0 },
    { "fraction", "2.60", 2.6 },
    { "signs", "-0.5", -0.5 },
    { "plus", "+7", 7.0 },
    { "trailingPoint", "3.", 3.0 },
    { "leadingPoint", ".25", 0.25 },
    { "exponent", "1.5e3", 1500.0 },
    { "negativeExponent", "-25E-1", -2.5 },
    { "comma", "1,5", std::nullopt },
    { "grouping", "1,000.5", std::nullopt },
    { "hex", "0x1A", std::nullopt },
    { "hexFloat", "0x1p3", std::nullopt },
    { "inf", "inf", std::nullopt },
    { "infinity", "-Infinity", std::nullopt },
    { "nan", "nan", std::nullopt },
    { "empty", "", std::nullopt },
    { "signOnly", "-", std::nullopt },
    { "pointOnly", ".", std::nullopt },
    { "doubleSign", "--1", std::nullopt },
    { "exponentWithoutDigits", "1e", std::nullopt },
    { "exponentWithoutMantissa", "e5", std::nullopt },
    { "trailingGarbage", "12abc", std::nullopt },
    { "twoPoints", "1.2.3", std::nullopt },
    { "overflow", "1e999", std::nullopt },
    { "leadingSpaceRejected", " 1", std::nullopt },
    { "trailingSpaceRejected", "1 ", std::nullopt },
    { "spacesTrimmed", " \t2.5\r\n", 2.5, Spaces::Trim },
    { "innerSpaceStillRejected", "- 2", std::nullopt, Spaces::Trim },
    { "onlySpaces", "   ", std::nullopt, Spaces::Trim },
};

class DecimalParse : public testing::TestWithParam<DecimalCase> { };

TEST_P(DecimalParse, AcceptsOnlyPlainDecimals)
{
    const auto& c = GetParam();
    EXPECT_EQ(parseDecimal(std::string_view(c.text), c.spaces), c.value);
    // Widened unit by unit, which is right only while the table holds plain ASCII.
    const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(parseDecimal(std::u16string_view(wide), c.spaces), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalParse, testing::ValuesIn(kDecimalCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalParse, NonAsciiDigitsAreNotDigits)
{
    // Each of these units is outside ASCII, so narrowing turns it into a byte that the grammar
    // refuses.
    EXPECT_FALSE(parseDecimal(std::u16string_view(u"\uFF11")).has_value()); // fullwidth 1
    EXPECT_FALSE(parseDecimal(std::u16string_view(u"1\u00B72")).has_value());
    // A unit whose low byte is '5' must not pass for '5'.
    EXPECT_FALSE(parseDecimal(std::u16string_view(u"\u0135")).has_value());
}

TEST(IntegerParse, RangeAndStrictness)
{
    // Both ends of the range and the first value beyond each: the negative side reaches one
    // further than the positive.
    EXPECT_EQ(parseInteger("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parseInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_FALSE(parseInteger("9223372036854775808").has_value());
    EXPECT_FALSE(parseInteger("-9223372036854775809").has_value());
    EXPECT_FALSE(parseInteger("1.0").has_value());
    EXPECT_FALSE(parseInteger("0x10").has_value());
    EXPECT_FALSE(parseInteger("+").has_value());
    EXPECT_EQ(parseInteger("  -12 ", Spaces::Trim), -12);
    // Leading zeros are allowed and do not mean octal.
    EXPECT_EQ(parseInteger(std::u16string_view(u"+0042")), 42);
}

TEST(Format, FixedShortestAndIntegers)
{
    EXPECT_EQ(formatFixed(2.6, 2), "2.60");
    EXPECT_EQ(formatFixed(-0.125, 2), "-0.12"); // ties go to even, as printf does
    EXPECT_EQ(formatFixed(1.005, 2), "1.00"); // 1.005 is below the tie in binary
    // Rounding carries through all the digits and adds one in front.
    EXPECT_EQ(formatFixed(99.95, 1), "100.0");
    EXPECT_EQ(formatFixed(1e20, 0), "100000000000000000000");
    // A negative number of decimals counts as 0, so there is no point either.
    EXPECT_EQ(formatFixed(3.0, -1), "3");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 2), "inf");
    // The longest possible output: 309 digits, a sign, a point and 17 decimals.
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::max(), 17).size(), 309u + 1 + 1 + 17);
    EXPECT_EQ(formatFixedU16(-1.5, 1), u"-1.5");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(formatInt(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(formatIntU16(-7), u"-7");
}

// A host or toolkit calls setlocale(LC_ALL, "") with a comma-decimal locale in its
// environment; number texts must not follow it.
class CommaLocale : public testing::Test {
protected:
    void SetUp() override
    {
        // setlocale with an empty name reads the environment, so the variable must be set first.
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "de_DE.UTF-8 missing: run scripts/setup-deps";
        // Makes sure the locale really uses a comma; otherwise the test would pass without proving
        // anything.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // Runs even when an assertion in SetUp failed, so the locale does not leak into later tests.
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LC_ALL");
    }
};

TEST_F(CommaLocale, FormattingAndParsingStayInTheCLocale)
{
    EXPECT_EQ(formatFixed(2.6, 2), "2.60");
    EXPECT_EQ(formatFixedU16(2.6, 2), u"2.60");
    // Neither a decimal comma nor a grouping mark may appear.
    EXPECT_EQ(formatShortest(1234.5), "1234.5");
    EXPECT_EQ(formatInt(1234567), "1234567");
    EXPECT_FALSE(parseDecimal("1,5").has_value());
    EXPECT_FALSE(parseDecimal(std::u16string_view(u"1,5")).has_value());
    EXPECT_EQ(parseDecimal("1.5"), 1.5);
}

} // namespace
