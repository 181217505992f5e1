// The typed-number analyzer of the value fields, also in a decimal-comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <tuple>

#include "framework/OTextAnalyzer.h"

namespace qb::test {
namespace {

// after is the buffer once isValidText has edited it in place, which it does for rejected texts
// too: three blanks become an empty string.
struct AnalyzerCase {
    const char* name;
    const char* text;
    bool valid;
    const char* after; // the text once isValidText has stripped it
    float value; // when valid
};

// One suffix letter scales the number and its case matters: 3m is 0.003 while 4M is 4000000. The
// range counts after scaling as well, so 1e38M is rejected because 1e44 exceeds the largest float,
// about 3.4e38.
const AnalyzerCase kAnalyzerCases[] = {
    { "Kilo", "1.5k", true, "1.5k", 1500.0f },
    { "BlankBeforeTheSuffixIsStripped", "1.5 k", true, "1.5k", 1500.0f },
    { "BlanksAround", "  12  ", true, "12", 12.0f },
    { "Exponent", "2e3", true, "2e3", 2000.0f },
    { "MilliNegative", "-3m", true, "-3m", -0.003f },
    { "Mega", "4M", true, "4M", 4.0e6f },
    { "Micro", "5u", true, "5u", 5.0e-6f },
    { "Nano", "7n", true, "7n", 7.0e-9f },
    { "SuffixAloneIsNoNumber", "k", false, "k", 0.0f },
    { "TwoSuffixes", "1.5kk", false, "1.5kk", 0.0f },
    { "UnknownSuffix", "1.5x", false, "1.5x", 0.0f },
    { "Empty", "", false, "", 0.0f },
    { "OnlyBlanks", "   ", false, "", 0.0f },
    { "CommaIsNoDecimalSeparator", "1,5", false, "1,5", 0.0f },
    { "NotANumber", "nan", false, "nan", 0.0f },
    { "Infinity", "-inf", false, "-inf", 0.0f },
    { "BeyondDouble", "1e999", false, "1e999", 0.0f },
    { "BeyondFloatAfterTheSuffix", "1e38M", false, "1e38M", 0.0f },
    { "SignAndLeadingPoint", "+.5e1", true, "+.5e1", 5.0f },
    { "HexadecimalAsStrtodReadsIt", "0x10", true, "0x10", 16.0f },
    { "LettersOnly", "abc", false, "abc", 0.0f },
};

class AnalyzerTest : public ::testing::TestWithParam<std::tuple<AnalyzerCase, const char*>> {
protected:
    void SetUp() override
    {
        const char* locale = std::get<1>(GetParam());
        // setlocale returns null for a missing locale and leaves the old one active, so without
        // this failure the comma rows would pass while testing the C locale.
        if (std::setlocale(LC_ALL, locale) == nullptr)
            GTEST_FAIL() << locale << " is not installed (scripts/setup-deps generates it)";
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(AnalyzerTest, ReadsDecimalNumbersWithAMetricSuffix)
{
    const AnalyzerCase& c = std::get<0>(GetParam());
    OTextAnalyzerReal analyzer;
    char text[256] = {};
    std::strncpy(text, c.text, 255);
    // Validation comes first because it strips the blanks that textToValue would otherwise be
    // given.
    EXPECT_EQ(analyzer.isValidText(text), c.valid);
    EXPECT_STREQ(text, c.after);
    if (c.valid) {
        EXPECT_FLOAT_EQ(analyzer.textToValue(text), c.value);
    }
}

TEST(AnalyzerNullTest, NullIsNeverValid)
{
    OTextAnalyzerReal analyzer;
    EXPECT_FALSE(analyzer.isValidText(nullptr));
    EXPECT_EQ(analyzer.textToValue(nullptr), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Texts, AnalyzerTest,
    ::testing::Combine(::testing::ValuesIn(kAnalyzerCases), ::testing::Values("C", "de_DE.UTF-8")),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the locale name itself
        // cannot be used.
        return std::string(std::get<0>(info.param).name)
            + (std::strcmp(std::get<1>(info.param), "C") == 0 ? "" : "_CommaLocale");
    });

} // namespace
} // namespace qb::test
