// The channel-strip tables as compiled in: every row that the effect's description and the
// device's value texts state, plus the rules that hold for the rows in between.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "data/chstrip_attack.h"
#include "data/chstrip_frequency.h"
#include "data/chstrip_gain_reduction_thresholds.h"
#include "data/chstrip_level_thresholds.h"
#include "data/chstrip_q.h"
#include "data/chstrip_ratio.h"
#include "data/chstrip_release.h"

namespace qb::test {
namespace {

using StripRows = std::vector<std::pair<int, double>>;

// N comes from the table's own type, so the bounds check needs no separate size. A negative index
// turns into a huge size_t and fails the ASSERT as well, before the table is read. That ASSERT
// leaves only this helper; the calling test goes on.
template <std::size_t N> void expectRows(const double (&table)[N], const StripRows& rows, const char* what)
{
    for (const auto& [index, value] : rows) {
        ASSERT_LT(std::size_t(index), N) << what;
        EXPECT_DOUBLE_EQ(table[index], value) << what << " step " << index;
    }
}

// Strictly rising: two equal neighbours fail too, which catches steps that rounding has merged. It
// starts at 1 because each entry is compared with the one before.
template <std::size_t N> void expectRising(const double (&table)[N], const char* what)
{
    for (std::size_t i = 1; i < N; ++i) {
        EXPECT_LT(table[i - 1], table[i]) << what << " step " << i;
    }
}

TEST(ChStripTablesTest, FrequencyIsTheR40SeriesFrom16HzTo20kHz)
{
    EXPECT_EQ(std::size(data::kChStripFrequency), 125u);
    expectRows(data::kChStripFrequency,
        { { 0, 16 }, { 1, 17 }, { 2, 18 }, { 3, 19 }, { 4, 20 }, { 5, 21.2 }, { 6, 22.4 }, { 7, 23.6 },
            { 8, 25 }, { 9, 26.5 }, { 10, 28 }, { 11, 30 }, { 12, 31.5 }, { 13, 33.5 }, { 14, 35.5 },
            { 15, 37.5 }, { 16, 40 }, { 32, 100 }, { 60, 500 }, { 71, 950 }, { 72, 1000 }, { 84, 2000 },
            { 111, 9500 }, { 112, 10000 }, { 122, 18000 }, { 123, 19000 }, { 124, 20000 } },
        "frequency");
    expectRising(data::kChStripFrequency, "frequency");
    // A decade every 40 steps.
    for (int i = 0; i + 40 < 125; ++i) {
        // i runs from 0 to 84, the last step with a partner 40 further on: step 84 is 2000 Hz and
        // step 124 is 20000 Hz. This ties the unlisted rows to listed ones a decade away.
        EXPECT_NEAR(data::kChStripFrequency[i + 40], 10.0 * data::kChStripFrequency[i], 1e-9) << i;
    }
}

TEST(ChStripTablesTest, QDoublesEveryTwelveSteps)
{
    EXPECT_EQ(std::size(data::kChStripQ), 61u);
    expectRows(data::kChStripQ,
        { { 0, 0.5 }, { 1, 0.53 }, { 2, 0.56 }, { 3, 0.59 }, { 4, 0.63 }, { 12, 1.0 }, { 20, 1.59 },
            { 60, 16.0 } },
        "Q");
    // The rule is 0.5 * 2^(i/12), so 60 steps are five doublings, 0.5 to 16. The tolerance is half
    // a unit of the second decimal, plus a little for floating-point error: step 20 gives 1.5874
    // and the table holds 1.59.
    for (int i = 0; i <= 60; ++i) {
        EXPECT_NEAR(data::kChStripQ[i], 0.5 * std::pow(2.0, i / 12.0), 0.005 + 1e-12) << i;
    }
}

TEST(ChStripTablesTest, AttackRowsOfTheEffectAndTheDevice)
{
    EXPECT_EQ(std::size(data::kChStripAttack), 284u);
    expectRows(data::kChStripAttack,
        { { 0, 0.010 }, { 27, 0.037 }, { 28, 0.039 }, { 57, 0.092 }, { 100, 0.333 }, { 137, 1.008 },
            { 150, 1.488 }, { 183, 4.0 }, { 200, 6.656 }, { 213, 9.826 }, { 214, 10.12 }, { 221, 12.49 },
            { 250, 29.77 }, { 283, 80.0 } },
        "attack");
    // Covers the steps between the listed ones, for which no formula is tested here.
    expectRising(data::kChStripAttack, "attack");
}

TEST(ChStripTablesTest, ReleaseKeepsItsFixedRowsAndFollowsTheRule)
{
    EXPECT_EQ(std::size(data::kChStripRelease), 301u);
    expectRows(data::kChStripRelease,
        { { 0, 6.2 }, { 1, 6.3 }, { 5, 6.8 }, { 24, 9.3 }, { 28, 10.0 }, { 100, 33.9 }, { 123, 50.0 },
            { 150, 79.0 }, { 164, 100.1 }, { 200, 184.0 }, { 205, 200.3 }, { 250, 428.8 }, { 259, 499.3 },
            { 299, 982.2 }, { 300, 999.0 } },
        "release");
    expectRising(data::kChStripRelease, "release");
    // The rule passes through 10 ms at step 28 and grows tenfold every 136 steps: step 164 gives
    // 100 against the table's 100.1, step 300 gives 1000 against 999. Fixed rows may therefore
    // stray from it, but by no more than 1 %.
    for (int i = 0; i <= 300; ++i) {
        const double v = data::kChStripRelease[i];
        const double rule = 10.0 * std::pow(10.0, (i - 28) / 136.0);
        EXPECT_LE(std::fabs(v / rule - 1.0), 0.01) << i;
        // Ten times the value must be a whole number; 1e-9 absorbs the binary error of decimals
        // such as 6.3.
        EXPECT_NEAR(v * 10.0, std::round(v * 10.0), 1e-9) << "0.1 ms resolution at " << i;
    }
}

TEST(ChStripTablesTest, RatioSegments)
{
    EXPECT_EQ(std::size(data::kChStripRatio), 121u);
    // The listed rows mark where the step width changes: 0.05 up to step 60 (1 + 60 * 0.05 = 4),
    // then 0.1 up to step 70, 0.2 up to 80, 0.5 up to 86, and wider after that. Each change is
    // pinned by the row that ends a segment and the first row of the next.
    expectRows(data::kChStripRatio,
        { { 0, 1.0 }, { 1, 1.05 }, { 60, 4.0 }, { 61, 4.1 }, { 70, 5.0 }, { 71, 5.2 }, { 80, 7.0 },
            { 81, 7.5 }, { 86, 10.0 }, { 87, 11.0 }, { 96, 20.0 }, { 97, 22.0 }, { 106, 40.0 }, { 107, 45.0 },
            { 112, 70.0 }, { 113, 80.0 }, { 114, 90.0 }, { 115, 100.0 }, { 116, 150.0 }, { 117, 200.0 },
            { 118, 300.0 }, { 119, 500.0 }, { 120, 3000.0 } },
        "ratio");
    expectRising(data::kChStripRatio, "ratio");
}

TEST(ChStripTablesTest, MeterThresholdsAreDecibelsToTenDecimals)
{
    const std::vector<double> levelDb = { -63, -60, -56, -53, -50, -46, -43, -40, -36, -33, -30, -28, -26,
        -24, -22, -20, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3 };
    // The table has one entry more than the decibel list: the last threshold, just below 1.0, has
    // no decibel value here and is checked on its own below.
    ASSERT_EQ(std::size(data::kChStripLevelThresholds), levelDb.size() + 1);
    // Amplitude decibels, 10^(dB/20), rounded to ten decimals by scaling with 1e10: -63 dB gives
    // 0.0007079458.
    for (std::size_t i = 0; i < levelDb.size(); ++i) {
        EXPECT_DOUBLE_EQ(
            data::kChStripLevelThresholds[i], std::round(std::pow(10.0, levelDb[i] / 20) * 1e10) / 1e10);
    }
    EXPECT_DOUBLE_EQ(data::kChStripLevelThresholds[0], 0.0007079458);
    EXPECT_DOUBLE_EQ(data::kChStripLevelThresholds[32], 0.9999999999);

    // The thirds of a decibel are cut to three decimals (-5.666, not -5.667). They must stay so,
    // because the difference shows within the ten decimals compared.
    const std::vector<double> grDb = { -24, -22, -20, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9, -8.5,
        -8, -7.5, -7, -6.5, -6, -5.666, -5.333, -5, -4.666, -4.333, -4, -3.666, -3.333, -3, -2.666, -2.333,
        -2, -1.666, -1.333, -1, -0.666, -0.333, 0 };
    // Equal sizes this time: the list itself ends at 0 dB, which gives the final 1.0.
    ASSERT_EQ(std::size(data::kChStripGainReductionThresholds), grDb.size());
    for (std::size_t i = 0; i < grDb.size(); ++i) {
        EXPECT_DOUBLE_EQ(
            data::kChStripGainReductionThresholds[i], std::round(std::pow(10.0, grDb[i] / 20) * 1e10) / 1e10);
    }
    EXPECT_DOUBLE_EQ(data::kChStripGainReductionThresholds[0], 0.0630957344);
    EXPECT_DOUBLE_EQ(data::kChStripGainReductionThresholds[18], 0.5011872336);
    EXPECT_DOUBLE_EQ(data::kChStripGainReductionThresholds[36], 1.0);
    expectRising(data::kChStripLevelThresholds, "level");
    expectRising(data::kChStripGainReductionThresholds, "gain reduction");
}

} // namespace
} // namespace qb::test
