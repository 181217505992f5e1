// The graph's display model: envelope tables built from the measured records, the stretch to
// the shown reverb time and Decay, the reverb-time factors of High Ratio and Low Ratio, the
// display filters, and levels beyond the measured table.
#include <gtest/gtest.h>

#include <cmath>

#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

struct TableRow {
    const char* name;
    ReverbType type;
    int32_t length; // ms
    double firstGainDb; // 20 log10 of the first segment's gain, where the attack ends
    int32_t referenceStep;
    int32_t referenceRoom;
};

class EnvelopeTable : public testing::TestWithParam<TableRow> { };

TEST_P(EnvelopeTable, IsBuiltFromTheRecords)
{
    const TableRow& row = GetParam();
    const ReverbDecayModel m(row.type);
    ASSERT_EQ(m.tableLength(), row.length);
    const auto& t = m.table();
    EXPECT_FLOAT_EQ(t[0], 2.0f * t[1] - t[2]);
    // The attack rises to about the first segment's level, then the envelope only falls.
    const int32_t attackEnd = int32_t(m.referenceAttackMs());
    EXPECT_NEAR(t[size_t(attackEnd)], row.firstGainDb, 0.5);
    for (size_t i = size_t(attackEnd) + 2; i < t.size(); ++i)
        ASSERT_LE(t[i], t[i - 1] + 1e-3f) << "at " << i << " ms";
    EXPECT_DOUBLE_EQ(m.referenceReverbTimeMs(),
        reverbTimeSeconds(row.type, row.referenceRoom, row.referenceStep) * 1000.0);
}

INSTANTIATE_TEST_SUITE_P(DisplayModelTest, EnvelopeTable,
    testing::Values(TableRow { "Hall", ReverbType::kHall, 1909, 20.0 * std::log10(21268.0), 26, 30 },
        TableRow { "Room", ReverbType::kRoom, 517, 20.0 * std::log10(24015.0), 2, 19 },
        TableRow { "Plate", ReverbType::kPlate, 2113, 20.0 * std::log10(19763.0), 25, 15 }),
    [](const auto& info) { return std::string(info.param.name); });

// At the reference settings the envelope is the table itself.
TEST(DisplayModelTest, ReferenceSettingsReadTheTable)
{
    ReverbDecayModel m(ReverbType::kHall);
    for (const double t : { 10.0, 185.0, 500.5, 1200.25, 1900.0 }) {
        const size_t k = size_t(t);
        const double expected = m.table()[k] + (m.table()[k + 1] - m.table()[k]) * (t - double(k));
        for (int32_t layer = 0; layer < kDecayLayers; ++layer)
            EXPECT_NEAR(m.level(layer, t), expected, 1e-4) << t << " ms, layer " << layer;
    }
}

// What follows the attack stretches with the shown time: twice the time, twice as long to
// fall by the same amount; the attack keeps its share of the time.
TEST(DisplayModelTest, DecayStretchesWithTheShownReverbTime)
{
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        ReverbDisplayModel m;
        m.setType(type);
        m.setHighRatio(10);
        m.setLowRatio(10);
        m.setDecay(m.decay().referenceDecay());
        m.setRoomSize(type == ReverbType::kHall ? 30 : type == ReverbType::kRoom ? 19 : 15);
        // The time after the attack until the level is 30 dB below its value there.
        auto fall = [&m] {
            const double a = m.attackMs();
            const double top = m.level(1, a);
            double t = a;
            while (m.level(1, t) > top - 30.0)
                t += 1.0;
            return t - a;
        };
        m.setReverbTime(10); // 1.3 s
        const double short1 = fall();
        const double shortT = m.reverbTimeMs();
        EXPECT_NEAR(m.attackMs() / shortT, m.decay().referenceAttackRatio(), 1e-9);
        m.setReverbTime(35); // 3.8 s
        const double long1 = fall();
        EXPECT_NEAR(long1 / short1, m.reverbTimeMs() / shortT, 0.02) << int(type);
    }
}

// Decay lengthens the attack by 16^(1/63) per step, up to 40 % of the time.
TEST(DisplayModelTest, DecayStepsScaleTheAttack)
{
    ReverbDisplayModel m;
    m.setType(ReverbType::kRoom);
    m.setReverbTime(20);
    const ReverbDecayModel& d = m.decay();
    m.setDecay(d.referenceDecay());
    EXPECT_NEAR(m.attackMs(), d.referenceAttackRatio() * m.reverbTimeMs(), 1e-9);
    m.setDecay(d.referenceDecay() + 63 / 4);
    EXPECT_NEAR(
        m.attackMs() / m.reverbTimeMs(), d.referenceAttackRatio() * std::pow(16.0, 15.0 / 63.0), 1e-9);
    m.setDecay(63);
    EXPECT_DOUBLE_EQ(m.attackMs() / m.reverbTimeMs(), 0.4);
    m.setDecay(0);
    EXPECT_LT(m.attackMs(), d.referenceAttackRatio() * m.reverbTimeMs());
}

// High Ratio 10 and Low Ratio 10 leave every frequency at the shown time; lower ratios
// shorten the time at their end of the spectrum.
TEST(DisplayModelTest, RatiosGiveReverbTimeFactors)
{
    ReverbDisplayModel m;
    m.setLowFreq(32);
    m.setHighRatio(10);
    m.setLowRatio(10);
    for (int32_t layer = 0; layer < kDecayLayers; ++layer)
        EXPECT_NEAR(m.frequencyGain(layer), 1.0, 1e-9);
    m.setHighRatio(5);
    EXPECT_LT(m.frequencyGain(2), 0.7);
    EXPECT_NEAR(m.frequencyGain(0), 1.0, 0.01);
    m.setHighRatio(10);
    m.setLowRatio(5);
    EXPECT_LT(m.frequencyGain(0), 0.8);
    EXPECT_NEAR(m.frequencyGain(2), 1.0, 0.01);
    // A shorter time at 10 kHz: the layer falls faster.
    m.setHighRatio(3);
    m.setLowRatio(10);
    const double t = m.attackMs() + 300.0;
    EXPECT_LT(m.level(2, t), m.level(1, t) - 3.0);
}

TEST(DisplayModelTest, OpenFiltersStayNearZeroDecibels)
{
    ReverbDisplayModel m;
    m.setHpf(0); // 20 Hz
    m.setLpf(60); // 20 kHz
    EXPECT_NEAR(m.filterDb(20.0), -0.98, 0.05);
    EXPECT_NEAR(m.filterDb(20000.0), -0.99, 0.05);
    EXPECT_NEAR(m.filterDb(1000.0), 0.0, 0.05);
    m.setHpf(52); // 8 kHz
    EXPECT_LT(m.filterDb(100.0), -30.0);
}

// Past the measured table the last segment's slope continues, with no step at its end and
// nothing but finite numbers however far out.
TEST(DisplayModelTest, LevelsBeyondTheTableContinueTheLastSlope)
{
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        ReverbDecayModel m(type);
        const double end = double(m.tableLength() - 1);
        EXPECT_NEAR(m.level(1, end - 1e-6), m.level(1, end), 1e-3);
        const double slope = m.level(1, end + 100.0) - m.level(1, end);
        EXPECT_LT(slope, 0.0);
        EXPECT_NEAR(m.level(1, end + 200.0) - m.level(1, end + 100.0), slope, 1e-9);
        EXPECT_TRUE(std::isfinite(m.level(1, 1e12)));
        EXPECT_TRUE(std::isfinite(m.level(0, 0.0)));
    }
}

// Changing the type keeps the steps and applies them to the type's envelope and times.
TEST(DisplayModelTest, TypeChangeReappliesTheSteps)
{
    ReverbDisplayModel m;
    m.setReverbTime(23);
    m.setRoomSize(29);
    m.setInitialDelay(127);
    EXPECT_NEAR(m.reverbTimeMs(), 2509.0, 1e-6);
    m.setType(ReverbType::kRoom);
    EXPECT_NEAR(m.reverbTimeMs(), 3668.0, 1e-6);
    EXPECT_NEAR(m.endTimeMs(), 200.0 + 3668.0, 1e-6);
    EXPECT_EQ(m.getStep(kParamRoomSize), 29);
    // Out-of-range steps are clamped.
    m.setLpf(0);
    EXPECT_EQ(m.getStep(kParamLpf), 34);
    m.setHighRatio(0);
    EXPECT_EQ(m.getStep(kParamHighRatio), 1);
    m.setStep(kParamMix, -5);
    EXPECT_EQ(m.getStep(kParamMix), 1);
}

} // namespace
} // namespace qb::test
