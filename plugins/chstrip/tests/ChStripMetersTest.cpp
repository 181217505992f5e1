// Meter positions of levels and gain reductions, the device meter texts and the meter
// parameter conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "chstrip/ChStripMeters.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

TEST(ChStripMetersTest, LevelPositions)
{
    // A position is the count of thresholds reached divided by 34, so silence gives 0/34 and full
    // scale 34/34.
    EXPECT_EQ(levelToMeterPosition(0.0), 0.0);
    EXPECT_EQ(levelToMeterPosition(1.0), 1.0);
    // 0.5 is -6.02 dB, which reaches 28 of the 34 thresholds.
    EXPECT_DOUBLE_EQ(levelToMeterPosition(0.5), 28.0 / 34.0);
    // NaN has to land at the bottom of the meter, not pass through as a position.
    EXPECT_EQ(levelToMeterPosition(std::numeric_limits<double>::quiet_NaN()), 0.0);
    // The first threshold, -63 dB, counts once reached (with the 0.0001 offset).
    EXPECT_EQ(levelToMeterPosition(0.0007079458 - 0.0001 - 1e-9), 0.0);
    EXPECT_DOUBLE_EQ(levelToMeterPosition(0.0007079458 - 0.0001), 1.0 / 34.0);
    // Just below full scale: 33 thresholds reached.
    EXPECT_DOUBLE_EQ(levelToMeterPosition(0.9999999999 - 0.0001), 33.0 / 34.0);
    // Positions only rise with the level.
    double previous = 0.0;
    // 0.25 is exact in binary, so the loop ends on +6 dB itself; the sweep starts below the first
    // threshold and runs past full scale. Neighbouring steps often reach the same thresholds,
    // hence GE and not GT.
    for (double db = -80.0; db <= 6.0; db += 0.25) {
        const double p = levelToMeterPosition(std::pow(10.0, db / 20.0));
        EXPECT_GE(p, previous) << db;
        previous = p;
    }
}

TEST(ChStripMetersTest, GainReductionPositions)
{
    EXPECT_EQ(gainReductionToMeterPosition(1.0), 1.0);
    // -6.02 dB gives 17 of 36 steps although it lies three quarters of the way from -24 to 0 dB:
    // the steps are finer towards 0 dB.
    EXPECT_DOUBLE_EQ(gainReductionToMeterPosition(0.5), 17.0 / 36.0);
    EXPECT_EQ(gainReductionToMeterPosition(0.0630957344 - 0.001), 0.0);
    EXPECT_EQ(gainReductionToMeterPosition(0.0), 0.0);
    // On the level meter, reaching the lowest threshold already gives 1/34; here it is still
    // position 0.
    EXPECT_DOUBLE_EQ(gainReductionToMeterPosition(0.0630957344), 0.0); // 0 dB -24 threshold itself
    // The full position is reached a little before a gain of 1.0, between 0.9989 and 0.9995.
    EXPECT_DOUBLE_EQ(gainReductionToMeterPosition(0.9989), 35.0 / 36.0);
    EXPECT_EQ(gainReductionToMeterPosition(0.9995), 1.0);
}

// One device value with the text each meter shows for it. The bounds of the two tables differ:
// 5917 reads -22.0 as a gain reduction and still -24 as a level.
struct DeviceTextCase {
    int32_t value;
    const char* gainReduction;
    const char* level;
};

class ChStripMeterTextTest : public testing::TestWithParam<DeviceTextCase> { };

TEST_P(ChStripMeterTextTest, Texts)
{
    const auto& c = GetParam();
    // Both formatters write into this one buffer, so each text is compared before the next call
    // overwrites it.
    char text[16];
    formatTextIndex36(float(c.value), text);
    EXPECT_STREQ(text, c.gainReduction);
    formatMeterStepText(float(c.value), text);
    EXPECT_STREQ(text, c.level);
}

// Both sides of table bounds of both meters.
INSTANTIATE_TEST_SUITE_P(Bounds, ChStripMeterTextTest,
    testing::Values(DeviceTextCase { 0, "-24.0", "-oo" }, DeviceTextCase { 1732, "-24.0", "-oo" },
        DeviceTextCase { 1733, "-24.0", "-63" }, DeviceTextCase { 5916, "-24.0", "-24" },
        DeviceTextCase { 5917, "-22.0", "-24" }, DeviceTextCase { 5918, "-22.0", "-22" },
        DeviceTextCase { 7299, "-9.0", "-9" }, DeviceTextCase { 7300, "-8.5", "-9" },
        DeviceTextCase { 7590, "-6.0", "-6" }, DeviceTextCase { 7591, "-5.666", "-6" },
        DeviceTextCase { 7862, "-3.333", "-4" }, DeviceTextCase { 7863, "-3.0", "-3" },
        DeviceTextCase { 8137, "-0.666", "-3" }, DeviceTextCase { 8138, "-0.333", "-3" },
        DeviceTextCase { 8169, "-0.333", "-3" }, DeviceTextCase { 8170, "-0.333", "0" },
        DeviceTextCase { 8189, "-0.333", "0" }, DeviceTextCase { 8190, "0", "0" },
        DeviceTextCase { 8191, "0", "OVER" }, DeviceTextCase { -5, "-24.0", "-oo" }));

TEST(ChStripMetersTest, TextIndexesCountTheBoundsReached)
{
    EXPECT_EQ(findTextIndex36(0), 0);
    // The gain reduction count is full at 8190; the level meter has one more bound, at 8191, which
    // is its OVER.
    EXPECT_EQ(findTextIndex36(8190), 36);
    EXPECT_EQ(findTextIndex36(8191), 36);
    EXPECT_EQ(findMeterStepIndex(1732), 0);
    EXPECT_EQ(findMeterStepIndex(8190), 33);
    EXPECT_EQ(findMeterStepIndex(8191), 34);
}

TEST(ChStripMetersTest, MeterParameterConversions)
{
    EXPECT_FLOAT_EQ(meterToPlain(1.0f, 0, 8191), 8191.0f);
    // 0.5 * 8191 is 4095.5, which rounds up to 4096.
    EXPECT_FLOAT_EQ(meterToPlain(0.5f, 0, 8191), 4096.0f);
    EXPECT_FLOAT_EQ(meterToPlain(0.0f, 0, 8191), 0.0f);
    EXPECT_FLOAT_EQ(meterToPlain(-0.5f, 0, 8191), 0.0f);
    EXPECT_FLOAT_EQ(meterToPlain(std::numeric_limits<float>::quiet_NaN(), 0, 8191), 0.0f);
    // 13-bit wrap of the gain reduction, saturation of the level.
    EXPECT_FLOAT_EQ(gainReductionMeterToNormalized(8192.0f, 0, 8191), 0.0f);
    EXPECT_FLOAT_EQ(levelMeterToNormalized(8192.0f, 0, 8191), 1.0f);
    EXPECT_FLOAT_EQ(levelMeterToNormalized(1e9f, 0, 8191), 1.0f);
    EXPECT_FLOAT_EQ(gainReductionMeterToNormalized(8191.0f, 0, 8191), 1.0f);
    // The fraction is cut off here: 4095.9 counts as 4095, whereas meterToPlain rounds to the
    // nearest value.
    EXPECT_FLOAT_EQ(levelMeterToNormalized(4095.9f, 0, 8191), 4095.0f / 8191.0f);
}

} // namespace
} // namespace qb::test
