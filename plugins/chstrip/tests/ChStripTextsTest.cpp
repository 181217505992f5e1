// Parameter table, program, scales and value texts of the channel strip, and the parse of
// typed text in the strip's own notation.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "chstrip/ChStripParameters.h"
#include "chstrip/ChStripScales.h"
#include "framework/OParameterStorageBase.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

// Checks the strip's parameter table, its start program, the scales behind the steps, and the
// conversion between steps and text in both directions. A parameter's plain value is a step
// number: the scales turn it into a frequency, gain, time or ratio, valueText prints it, and
// stepFromText finds the nearest step for typed text. Two parameterized suites run tables of
// examples through those two functions. The last test loads the same table and program into the
// parameter storage and reads values and text back through it.
TEST(ChStripParametersTest, TableRowsAndInitProgram)
{
    const ParameterDescriptor* p = parameterDescriptors();
    EXPECT_STREQ(p[kDrive].name, "Drive");
    EXPECT_STREQ(p[kThresholdOffset].name, "");
    EXPECT_STREQ(p[kMakeupAmount].name, "");
    EXPECT_STREQ(p[kTotalGain].name, "Total Gain");
    EXPECT_STREQ(p[kAttack].units, "ms");
    EXPECT_STREQ(p[kMidF].units, "Hz");
    EXPECT_STREQ(p[kLowG].units, "dB");
    EXPECT_EQ(p[kKnee].kind, kParameterList);
    EXPECT_STREQ(p[kKnee].listStrings[2], "Hard");
    EXPECT_EQ(p[kBypass].kind, kParameterOnOff);
    EXPECT_EQ(p[kBypass].flags, kParameterIsBypass);
    // kEqBypass is a switch too, but must not carry the flag that marks kBypass as the bypass of
    // the whole strip.
    EXPECT_EQ(p[kEqBypass].flags, 0);
    // A switch reports a step of 0 here, not 1 / (max - min) as the ranges below do.
    EXPECT_FLOAT_EQ(p[kEqBypass].step, 0.0f);
    struct Range {
        int32_t index;
        float min, max;
    };
    // The limits are indexes into shared scales, so they need not start at 0. kHighF and kLowF
    // both read frequency(), where step 60 is 500 Hz, the lowest that kHighF reaches. The step
    // size is a fraction of the range: kHighF spans 124 - 60 = 64 steps, so its step is 1 / 64 =
    // 0.015625.
    for (const auto& r : { Range { kAttack, 57, 283 }, Range { kRelease, 24, 300 },
             Range { kSideChainF, 4, 124 }, Range { kHighF, 60, 124 }, Range { kLowF, 4, 72 },
             Range { kMidQ, 0, 60 }, Range { kTotalGain, 0, 360 }, Range { kMorph, 0, 120 } }) {
        EXPECT_EQ(p[r.index].min, r.min) << r.index;
        EXPECT_EQ(p[r.index].max, r.max) << r.index;
        EXPECT_FLOAT_EQ(p[r.index].step, 1.0f / (r.max - r.min)) << r.index;
    }

    // The program stores steps as floats, not physical values, so each is cast to an index before
    // its scale is read. The attack value is 221, for example, and attack(221) is 12.49 ms.
    const ProgramDescriptor* program = programDescriptors();
    EXPECT_STREQ(program->name, "Init1");
    // 500 Hz, 0 dB, Q 1.59 side chain; 10 kHz, 2 kHz, 100 Hz bands; 3000:1; 12.49 / 100.1 ms.
    EXPECT_DOUBLE_EQ(frequency(int32_t(program->values[kSideChainF])), 500.0);
    EXPECT_DOUBLE_EQ(gain(int32_t(program->values[kSideChainG])), 0.0);
    EXPECT_DOUBLE_EQ(q(int32_t(program->values[kSideChainQ])), 1.59);
    EXPECT_DOUBLE_EQ(frequency(int32_t(program->values[kHighF])), 10000.0);
    EXPECT_DOUBLE_EQ(frequency(int32_t(program->values[kMidF])), 2000.0);
    EXPECT_DOUBLE_EQ(frequency(int32_t(program->values[kLowF])), 100.0);
    EXPECT_DOUBLE_EQ(ratio(int32_t(program->values[kRatio])), 3000.0);
    EXPECT_DOUBLE_EQ(attack(int32_t(program->values[kAttack])), 12.49);
    EXPECT_DOUBLE_EQ(release(int32_t(program->values[kRelease])), 100.1);

    EXPECT_EQ(deviceAddress(kCompBypass), 28);
    EXPECT_EQ(deviceAddress(kDrive), 29);
    EXPECT_EQ(deviceAddress(kMorph), 39);
    EXPECT_EQ(deviceAddress(kEqBypass), 40);
    EXPECT_EQ(deviceAddress(kTotalGain), 48);
    EXPECT_EQ(deviceAddress(kBypass), 164);
    // Index 22 has no parameter behind it; -1 tells the caller that there is no address to use.
    EXPECT_EQ(deviceAddress(22), -1);
}

TEST(ChStripParametersTest, ScalesReadZeroOutsideTheirTables)
{
    // A step outside the table gives exactly 0, so code that divides by a ratio or a time must
    // hold the step in range first.
    EXPECT_EQ(attack(300), 0.0);
    EXPECT_EQ(attack(-1), 0.0);
    EXPECT_EQ(release(301), 0.0);
    EXPECT_EQ(frequency(125), 0.0);
    EXPECT_EQ(q(61), 0.0);
    EXPECT_EQ(ratio(121), 0.0);
    // These values differ from the displayed ones: drive step 200 is -40 here but prints as 10.00,
    // and threshold offset step 100 is 0 here but prints as 0.500.
    EXPECT_DOUBLE_EQ(driveOffset(200), -40.0);
    EXPECT_DOUBLE_EQ(thresholdOffset(100), 0.0);
    EXPECT_DOUBLE_EQ(makeupAmount(200), 1.0);
    EXPECT_DOUBLE_EQ(hundredths(32), 0.32);
    EXPECT_DOUBLE_EQ(hundredths(70), 0.70);
}

struct TextCase {
    // Becomes the end of the test's name, so it must be unique within its table and use only
    // letters, digits and underscores.
    const char* what;
    int32_t index;
    // A float so that a fractional step can be tried: 221.9 is cut to 221 and prints 12.49.
    float plain;
    const char* text;
};

class ChStripValueTextTest : public testing::TestWithParam<TextCase> { };

TEST_P(ChStripValueTextTest, Text)
{
    const auto& c = GetParam();
    EXPECT_EQ(valueText(c.index, c.plain), c.text);
    // The table's own formatter writes the same text (list kinds have none).
    if (const auto f = parameterDescriptors()[c.index].formatters->text) {
        // The formatter is not told the buffer size, so the array must hold its longest text.
        char text[256];
        f(c.plain, text);
        EXPECT_STREQ(text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ChStripValueTextTest,
    testing::Values(TextCase { "RatioInfinite", kRatio, 120, " INF" },
        TextCase { "RatioEighty", kRatio, 113, "80.0" }, TextCase { "RatioHundred", kRatio, 115, " 100" },
        TextCase { "RatioOne", kRatio, 0, "1.00" }, TextCase { "RatioTen", kRatio, 86, "10.0" },
        TextCase { "AttackThreeDecimals", kAttack, 213, "9.826" },
        TextCase { "AttackTwoDecimals", kAttack, 214, "10.12" },
        TextCase { "AttackFirst", kAttack, 57, "0.092" },
        TextCase { "AttackTruncated", kAttack, 221.9f, "12.49" },
        TextCase { "ReleaseInit", kRelease, 164, "100.1" },
        TextCase { "ReleaseLast", kRelease, 300, "999.0" },
        TextCase { "ReleaseFirst", kRelease, 24, "  9.3" },
        TextCase { "FrequencyLow", kSideChainF, 4, " 20.0" },
        TextCase { "FrequencyKilo", kSideChainF, 84, " 2.00k" },
        TextCase { "FrequencyTenKilo", kSideChainF, 124, " 20.0k" },
        TextCase { "FrequencyNineHundredFifty", kMidF, 71, "950.0" },
        TextCase { "FrequencyHighestTwoDecimals", kHighF, 111, " 9.50k" },
        TextCase { "GainLowest", kLowG, 0, "-18.0" },
        TextCase { "GainZeroNotNegative", kTotalGain, 180, "  0.0" },
        TextCase { "GainTop", kMidG, 360, " 18.0" }, TextCase { "GainTenth", kHighG, 181, "  0.1" },
        TextCase { "ThresholdOffsetMid", kThresholdOffset, 100, " 0.500" },
        TextCase { "MakeupAmount", kMakeupAmount, 1, " 0.005" },
        TextCase { "DriveTop", kDrive, 200, "10.00" }, TextCase { "DriveZero", kDrive, 0, " 0.00" },
        TextCase { "QInit", kMidQ, 20, " 1.59" }, TextCase { "QTop", kSideChainQ, 60, "16.00" },
        TextCase { "Morph", kMorph, 37, "37" }, TextCase { "KneeList", kKnee, 1, "Middle" },
        TextCase { "BypassOn", kBypass, 1, "On" }, TextCase { "EqBypassOff", kEqBypass, 0, "Off" }),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.what); });

TEST(ChStripValueTextTest, NumbersIgnoreTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_FAIL() << "no de_DE.UTF-8 locale; scripts/setup-deps makes it";
    }
    // German writes a decimal comma, so a conversion that followed the locale would differ here.
    // The results are kept and checked after the locale is restored, which leaves later tests
    // unaffected.
    const auto q = valueText(kMidQ, 20);
    const auto f = valueText(kMidF, 84);
    const auto step = stepFromText(kMidQ, "1.59");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(q, " 1.59");
    EXPECT_EQ(f, " 2.00k");
    EXPECT_EQ(step, 20);
}

struct ParseCase {
    const char* what;
    int32_t index;
    const char* text;
    int32_t step; // -1: refused
};

class ChStripTextParseTest : public testing::TestWithParam<ParseCase> { };

// Numbers are matched to the nearest step and then held to the parameter's own range. "+3.5" dB
// gives 180 + 35 = 215, while "20k" for kLowF stops at its top step, 72. Words that fit no list
// entry, empty text, a decimal comma and an unknown index give no step at all.
TEST_P(ChStripTextParseTest, Step)
{
    const auto& c = GetParam();
    const auto step = stepFromText(c.index, c.text);
    if (c.step < 0) {
        EXPECT_FALSE(step.has_value());
    } else {
        // Must be an ASSERT: it leaves the test before an empty result is dereferenced below.
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(*step, c.step);
    }
}

// Without a device the strip reads its own notation: Hz and dB numbers, not step indexes.
INSTANTIATE_TEST_SUITE_P(OwnNotation, ChStripTextParseTest,
    testing::Values(ParseCase { "FrequencyHz", kMidF, "500", 60 },
        ParseCase { "FrequencyNearest", kMidF, "632.5", 64 },
        ParseCase { "FrequencyKilo", kMidF, "2.00k", 84 }, ParseCase { "FrequencyUnit", kLowF, "100 Hz", 32 },
        ParseCase { "FrequencyClampedToRange", kLowF, "20k", 72 },
        ParseCase { "FrequencyBelowRange", kHighF, "16", 60 },
        ParseCase { "GainDecibels", kMidG, "+3.5", 215 }, ParseCase { "GainNegative", kLowG, "-18", 0 },
        ParseCase { "GainUnit", kHighG, "6.0 dB", 240 }, ParseCase { "GainClamped", kTotalGain, "40", 360 },
        ParseCase { "RatioInf", kRatio, "INF", 120 }, ParseCase { "RatioInfLower", kRatio, " inf ", 120 },
        ParseCase { "RatioFour", kRatio, "4", 60 }, ParseCase { "RatioEighty", kRatio, "80.0", 113 },
        ParseCase { "AttackMs", kAttack, "12.49", 221 },
        ParseCase { "AttackBelowRange", kAttack, "0.01", 57 },
        ParseCase { "ReleaseMs", kRelease, "100 ms", 164 }, ParseCase { "QValue", kSideChainQ, "1.6", 20 },
        ParseCase { "Drive", kDrive, "5.00", 100 },
        ParseCase { "ThresholdOffset", kThresholdOffset, "0.5", 100 },
        ParseCase { "Makeup", kMakeupAmount, "1.000", 200 }, ParseCase { "KneeName", kKnee, "hard", 2 },
        ParseCase { "KneeNumber", kKnee, "1", 1 }, ParseCase { "BypassOn", kBypass, "On", 1 },
        ParseCase { "MorphNumber", kMorph, "37", 37 }, ParseCase { "Words", kMidF, "loud", -1 },
        ParseCase { "Empty", kMidG, "", -1 }, ParseCase { "CommaDecimal", kMidG, "3,5", -1 },
        ParseCase { "BadIndex", 22, "1", -1 }),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.what); });

// Unlike valueText, which cuts fractions off, the storage rounds. The normalized input below is
// 0.5 + 0.12 = 0.62 of a step above the bottom of a 120-step range, so it goes up to 5, where
// truncation would give 4.
TEST(ChStripParametersTest, StorageTakesTheTable)
{
    OParameterStorageBase storage;
    storage.setup(parameterDescriptors(), programDescriptors(), kProgramCount, kParamCount);
    ASSERT_EQ(storage.getParameterCount(), kParamCount);
    // setup alone already puts the Init1 values in place; no program has to be selected first.
    EXPECT_FLOAT_EQ(storage.getPlain(kAttack), 221.0f);
    EXPECT_FLOAT_EQ(storage.getPlain(kKnee), 1.0f);
    // Continuous parameters round to whole steps.
    EXPECT_FLOAT_EQ(storage.toPlain(kMidF, 0.5f / 120.0f + 0.001f), 5.0f);
    char text[64];
    // The limit is one less than the array size, which leaves room for the terminating zero even
    // if the limit does not count it.
    storage.getValueText(kMidF, text, 63);
    EXPECT_STREQ(text, " 2.00k");
}

} // namespace
} // namespace qb::test
