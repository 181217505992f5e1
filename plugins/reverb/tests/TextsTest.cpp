// The reverb's value texts, under the C locale and under a comma-decimal process locale,
// and the searches from a frequency or a time back to a step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

// Wraps the formatters that write into a caller's buffer so that rows can compare strings. The
// formatter is given no size, so its text and terminator must fit in 256 bytes. The zeroed buffer
// turns a formatter that writes nothing into an empty string, which then fails the comparison
// instead of reading stray bytes.
std::string text(void (*formatter)(float, char*), float step)
{
    char buffer[256] = {};
    formatter(step, buffer);
    return buffer;
}

std::string seconds(double s)
{
    char buffer[256] = {};
    formatReverbTime(s, buffer);
    return buffer;
}

// A row carries a callable, not a finished string, because the text has to be formatted inside the
// test body, after the locale is chosen. A string built with the table would be made under
// whatever locale static initialization runs in.
struct TextRow {
    const char* name;
    std::function<std::string()> make;
    const char* expected;
};

enum class Locale { C, Comma };

class ValueTexts : public testing::TestWithParam<std::tuple<TextRow, Locale>> { };

TEST_P(ValueTexts, AreWrittenWithADecimalPoint)
{
    const auto& [row, locale] = GetParam();
    // Constructed for both variants. The C variant then overrides the process locale, while the
    // Comma variant needs the locale to be active and fails outright if it is not, so a machine
    // without it cannot pass by testing the C locale twice.
    CommaDecimalLocale comma;
    if (locale == Locale::C)
        std::setlocale(LC_ALL, "C");
    else if (!comma.active())
        GTEST_FAIL() << "de_DE.UTF-8 is not available; scripts/setup-deps makes it";
    EXPECT_EQ(row.make(), row.expected);
}

const TextRow kTextRows[] = {
    { "HallReverbTime", [] { return seconds(reverbTimeSeconds(ReverbType::kHall, 29, 23)); }, "2.51s" },
    { "RoomReverbTime", [] { return seconds(reverbTimeSeconds(ReverbType::kRoom, 29, 23)); }, "3.67s" },
    { "HallNeutralRoom", [] { return seconds(reverbTimeSeconds(ReverbType::kHall, 30, 26)); }, "2.90s" },
    { "RoomNeutralRoom", [] { return seconds(reverbTimeSeconds(ReverbType::kRoom, 19, 2)); }, "0.500s" },
    { "PlateNeutralRoom", [] { return seconds(reverbTimeSeconds(ReverbType::kPlate, 15, 25)); }, "2.80s" },
    { "TimeBelowOneSecond", [] { return seconds(0.3); }, "0.300s" },
    { "TimeBelowTen", [] { return seconds(9.99); }, "9.99s" },
    { "TimeFromTen", [] { return seconds(25.0); }, "25.0s" },
    { "ReverbTimeTableFormatter", [] { return text(formatReverbTimeStep, 69); }, "30.0s" },
    { "InitialDelayFirst", [] { return text(formatInitialDelay, 0); }, "0.1ms" },
    { "InitialDelayMiddle", [] { return text(formatInitialDelay, 64); }, "100.8ms" },
    { "InitialDelayLast", [] { return text(formatInitialDelay, 127); }, "200.0ms" },
    { "HpfLowest", [] { return text(formatHpf, 0); }, "  20Hz" },
    { "HpfHighest", [] { return text(formatHpf, 52); }, "8.0kHz" },
    { "HpfBeyondRange", [] { return text(formatHpf, 70); }, "8.0kHz" },
    { "LpfLowest", [] { return text(formatLpf, 34); }, "1.0kHz" },
    { "LpfHighest", [] { return text(formatLpf, 60); }, " 20kHz" },
    { "LowFreqLowest", [] { return text(formatLowFreq, 1); }, "  22Hz" },
    { "LowFreqHighest", [] { return text(formatLowFreq, 59); }, " 18kHz" },
    { "LowFreqBelowRange", [] { return text(formatLowFreq, 0); }, "  22Hz" },
    { "RatioTen", [] { return text(formatRatio, 10); }, "1.0" },
    { "RatioFourteen", [] { return text(formatRatio, 14); }, "1.4" },
    { "MixNone", [] { return text(formatMixPercent, 1); }, "  0%" },
    { "MixHalf", [] { return text(formatMixPercent, 64); }, " 50%" },
    { "MixAll", [] { return text(formatMixPercent, 127); }, "100%" },
    { "MixBetween", [] { return text(formatMixPercent, 100); }, " 78%" },
    { "TapGainUp",
        [] {
            char b[256] = {};
            // 1500 and 500 lie equally far from 1000 and give 0.500 and -0.500, which fits (value
            // - 1000) / 1000.
            formatTapGain(1500, b);
            return std::string(b);
        },
        "0.500" },
    { "TapGainDown",
        [] {
            char b[256] = {};
            formatTapGain(500, b);
            return std::string(b);
        },
        "-0.500" },
    { "TapDelay",
        [] {
            char b[256] = {};
            // The argument counts hundredths of a millisecond: 1814.4 is 18.144 ms, shown with two
            // decimals.
            formatTapDelay(1814.4, b);
            return std::string(b);
        },
        "18.14ms" },
    { "TypeNames",
        [] {
            // Type 9 is out of range and must fall back to the hall's name. The leading
            // std::string makes + join text.
            return std::string(formatReverbType(0)) + formatReverbType(1) + formatReverbType(2)
                + formatReverbType(9);
        },
        "HallRoomPlateHall" },
    // A preset through the storage, without a device: the local texts.
    { "WarmRoomThroughTheStorage",
        [] {
            ReverbInstance room(ReverbType::kRoom);
            std::string all;
            // Runs through the whole parameter list in index order, so the expected string also
            // pins the order of the parameters. Adding or moving a parameter changes it.
            for (int32_t i = 0; i < kReverbParameterCount; ++i) {
                char b[256] = {};
                // The length 255 leaves the last of the 256 zeroed bytes untouched, so the text
                // stays terminated.
                room.storage().getValueText(i, b, 255);
                all += std::string(i ? "|" : "") + b;
            }
            return all;
        },
        "0.780s|3.2ms|15|15|8|  40Hz|4.5kHz|0.7|1.1| 800Hz|100%|Off" },
};

INSTANTIATE_TEST_SUITE_P(TextsTest, ValueTexts,
    testing::Combine(testing::ValuesIn(kTextRows), testing::Values(Locale::C, Locale::Comma)),
    [](const auto& info) {
        // GoogleTest needs unique names of letters, digits and underscores, so a new row needs a
        // name of its own in that form; the suffix separates the two locales, as in
        // HallReverbTime_C.
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Locale::C ? "_C" : "_Comma");
    });

// The room's scale makes the same step longer than the hall's: 0.965 x 2.6 s against
// 1.035^10 x 2.6 s, each in whole milliseconds.
TEST(TextsTest, ReverbTimeFollowsTypeAndRoomSize)
{
    // The tolerance is tight enough to demand the rounding to milliseconds: 1.035^10 x 2.6 is
    // about 3.66756, and only the rounded 3.668 passes. The exponent is the distance from the
    // type's neutral room size, 30 for the hall, 19 for the room and 15 for the plate.
    EXPECT_NEAR(reverbTimeSeconds(ReverbType::kHall, 29, 23), 2.509, 1e-12);
    EXPECT_NEAR(reverbTimeSeconds(ReverbType::kRoom, 29, 23), 3.668, 1e-12);
    EXPECT_NEAR(reverbTimeSeconds(ReverbType::kPlate, 15, 69), 30.0, 1e-12);
    EXPECT_NEAR(reverbTimeSeconds(ReverbType::kHall, 0, 0), 0.103, 1e-12); // 0.965^30 x 0.3 s
}

TEST(TextsTest, EveryStepIsFoundFromItsOwnValue)
{
    // The round trip can only hold while no two steps share a value, so this also guards the
    // tables against duplicates.
    for (int32_t i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(frequencyToStep(frequencyOf(i)), i);
    for (int32_t i = 0; i < kInitialDelaySteps; ++i)
        EXPECT_EQ(msToInitialDelayStep(initialDelayMs(i)), i);
}

TEST(TextsTest, SearchesTakeTheNearerStepOnALogScale)
{
    // Between 20 and 22 Hz the geometric mean (20.976 Hz) still belongs to the lower step.
    EXPECT_EQ(frequencyToStep(std::sqrt(20.0 * 22.0)), 0);
    EXPECT_EQ(frequencyToStep(21.0), 1);
    // The border is the geometric mean, sqrt(900 x 1000) = 948.7 Hz, so 950 goes up and 940 goes
    // down.
    EXPECT_EQ(frequencyToStep(950.0), 34); // 900 .. 1000: nearer to 1000
    EXPECT_EQ(frequencyToStep(940.0), 33);
    EXPECT_EQ(msToInitialDelayStep(0.41), 0); // 0.1 .. 1.7 ms: the mean is 0.412 ms
    // This value tells a logarithmic search from a linear one: the arithmetic middle of 0.1 and
    // 1.7 ms is 0.9 ms, which would send 0.42 to step 0.
    EXPECT_EQ(msToInitialDelayStep(0.42), 1);
}

TEST(TextsTest, SearchesOutsideTheTablesStayInRange)
{
    // Not-a-number must land on the lowest step of the range searched, which is 0 for the plain
    // searches but 34 for the low-pass filter.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(frequencyToStep(25000.0), 60);
    EXPECT_EQ(frequencyToStep(std::numeric_limits<double>::infinity()), 60);
    EXPECT_EQ(frequencyToStep(10.0), 0);
    EXPECT_EQ(frequencyToStep(0.0), 0);
    EXPECT_EQ(frequencyToStep(-100.0), 0);
    EXPECT_EQ(frequencyToStep(nan), 0);
    EXPECT_EQ(msToInitialDelayStep(500.0), 127);
    EXPECT_EQ(msToInitialDelayStep(nan), 0);
    EXPECT_EQ(hpfStepFromHz(20000.0), 52);
    EXPECT_EQ(hpfStepFromHz(nan), 0);
    EXPECT_EQ(lpfStepFromHz(20.0), 34);
    EXPECT_EQ(lpfStepFromHz(nan), 34);
    EXPECT_EQ(lowFreqStepFromHz(20.0), 1);
    EXPECT_EQ(lowFreqStepFromHz(30000.0), 59);
    EXPECT_EQ(initialDelayStepFromMs(-3.0), 0);
    EXPECT_EQ(initialDelayStepFromMs(1e9), 127);
    // The opposite direction, from step to value, clamps too: a step outside the parameter's range
    // gives the value at its nearer end.
    EXPECT_EQ(hpfFrequency(-4), 20);
    EXPECT_EQ(lpfFrequency(100), 20000);
    EXPECT_EQ(lowFreqFrequency(60), 18000);
    EXPECT_EQ(initialDelayMs(-5), 0.1);
    EXPECT_EQ(initialDelayMs(500), 200.0);
}

TEST(TextsTest, SharedTablesHoldTheirStatedRows)
{
    EXPECT_EQ(frequencyOf(0), 20);
    EXPECT_EQ(frequencyOf(34), 1000);
    EXPECT_EQ(frequencyOf(52), 8000);
    EXPECT_EQ(frequencyOf(60), 20000);
    // The units are tenths of a millisecond. The rows fit a rounded straight line, 1 + i x 1999 /
    // 127: for step 2 that is 32.48, so 32, and for step 126 it is 1984.26, so 1984.
    const int32_t initial[] = { 1, 17, 32, 48, 64, 80, 95 };
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(initialDelayUnits(i), initial[i]);
    EXPECT_EQ(initialDelayUnits(126), 1984);
    EXPECT_EQ(initialDelayUnits(127), 2000);
    EXPECT_EQ(mixLaw(0), 0);
    EXPECT_EQ(mixLaw(1), 0);
    EXPECT_EQ(mixLaw(2), 8); // round(32767 / 63^2)
    EXPECT_EQ(mixLaw(64), 32767);
    EXPECT_EQ(mixLaw(128), 32767);
    EXPECT_EQ(gainOf(64), 1.0f);
    // One step is one decibel around unity at 64, so 40 is -24 dB and 88 is +24 dB.
    EXPECT_NEAR(gainOf(40), std::pow(10.0, -24.0 / 20.0), 1e-7);
    EXPECT_NEAR(gainOf(88), std::pow(10.0, 24.0 / 20.0), 1e-5);
    EXPECT_NEAR(gainOf(66), std::pow(10.0, 2.0 / 20.0), 1e-6);
    EXPECT_EQ(highRatioFrequencyIndex(ReverbType::kHall, 1), 34);
    EXPECT_EQ(highRatioFrequencyIndex(ReverbType::kRoom, 9), 54);
    EXPECT_EQ(highRatioFrequencyIndex(ReverbType::kPlate, 1), 46);
    EXPECT_EQ(highRatioFrequencyIndex(ReverbType::kPlate, 10), 60);
    // The rows sit where the spacing changes: 0.1 s up to step 47, 0.5 s up to 57, 1 s up to 67,
    // then 5 s.
    EXPECT_EQ(reverbTimeBase(0), 0.3);
    EXPECT_EQ(reverbTimeBase(23), 2.6);
    EXPECT_EQ(reverbTimeBase(46), 4.9);
    EXPECT_EQ(reverbTimeBase(47), 5.0);
    EXPECT_EQ(reverbTimeBase(57), 10.0);
    EXPECT_EQ(reverbTimeBase(58), 11.0);
    EXPECT_EQ(reverbTimeBase(67), 20.0);
    EXPECT_EQ(reverbTimeBase(68), 25.0);
    EXPECT_EQ(reverbTimeBase(69), 30.0);
}

} // namespace
} // namespace qb::test
