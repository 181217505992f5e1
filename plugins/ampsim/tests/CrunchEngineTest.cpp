// The CRUNCH model's own parts: the TYPE-dependent gain network, the presence loop with its
// lower bound, the negative cabinet reflection, and finite designs over the pot ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ampsim/AmpCabinet.h"
#include "ampsim/VstTKHeritageCrunch.h"
#include "support/AmpSignals.h"

namespace qb::test {
namespace {

using namespace ampsim;

TEST(CrunchGainNetworkTest, TypeSwitchesTheFirstSectionBetweenAGainAndAShelf)
{
    for (const int32_t gain : { 0, 1, 25, 50, 100 }) {
        SCOPED_TRACE(gain);
        // Normal: a plain gain r, whatever comes in.
        const CrunchGainNetwork normal = designCrunchGainNetwork(48000.0, false, gain);
        EXPECT_EQ(normal.section1.y, 0.0);
        EXPECT_EQ(normal.section1.z, 0.0);
        double state = 0.0;
        for (const double in : { 0.3, -0.2, 0.05, 0.7 }) {
            const double x = normal.section1.x;
            EXPECT_DOUBLE_EQ(
                firstOrderSection(in, x, x + normal.section1.y, normal.section1.z - 1.0, state), x * in);
        }
        // Bright: a shelf with a pole.
        const CrunchGainNetwork bright = designCrunchGainNetwork(48000.0, true, gain);
        EXPECT_NE(bright.section1.z, 0.0);
        if (gain > 0) {
            EXPECT_NE(bright.section1.y, 0.0);
        }
    }
    // At GAIN 0 the first section closes: the Normal gain r is 0, and so is the shelf.
    EXPECT_EQ(designCrunchGainNetwork(48000.0, false, 0).section1.x, 0.0);
    EXPECT_EQ(designCrunchGainNetwork(48000.0, true, 0).section1.x, 0.0);
    EXPECT_GT(designCrunchGainNetwork(48000.0, false, 100).section1.x, 0.0);
}

TEST(CrunchGainNetworkTest, FiniteOverThePotRangeAtEveryRate)
{
    for (const double rate : kRates) {
        for (const bool bright : { false, true }) {
            for (int32_t gain = 0; gain <= 100; ++gain) {
                const CrunchGainNetwork g = designCrunchGainNetwork(rate, bright, gain);
                const std::string at
                    = std::to_string(int(rate)) + (bright ? " bright " : " normal ") + std::to_string(gain);
                for (const double v : { g.section1.x, g.section1.y, g.section1.z, g.section2.x, g.section2.y,
                         g.section2.z, g.shaperK1, g.shaperK2 })
                    ASSERT_TRUE(std::isfinite(v)) << at;
                EXPECT_GE(g.shaperK2, 0.0) << at;
                EXPECT_GT(g.shaperK1, 0.0) << at;
            }
        }
    }
}

TEST(CrunchPresenceTest, ZeroCountsAsOneMillionthAndEveryValueStaysInRange)
{
    const CrunchPresence zero = designCrunchPresence(48000.0, 0.0);
    const CrunchPresence floor = designCrunchPresence(48000.0, 1e-6);
    EXPECT_EQ(zero.presenceGain, floor.presenceGain);
    EXPECT_EQ(zero.feedbackGain, floor.feedbackGain);
    EXPECT_EQ(zero.coefficient, floor.coefficient);
    EXPECT_EQ(zero.valveK, floor.valveK);
    for (const double rate : kRates) {
        for (int32_t p = 0; p <= 100; ++p) {
            const CrunchPresence c = designCrunchPresence(rate, p / 100.0);
            for (const double v : { c.presenceGain, c.feedbackGain, c.coefficient, c.valveK }) {
                ASSERT_TRUE(std::isfinite(v)) << rate << " " << p;
                ASSERT_LE(std::fabs(v), 1.0) << rate << " " << p;
            }
        }
    }
}

TEST(CrunchCabinetTest, TheModelsCabinetReflectsNegatively)
{
    auto engine = std::make_unique<VstTKHeritageCrunch>();
    engine->setSampleRate(44100.0);
    // Cabinet 4, variant 0: record 7, whose reflection gain factor is -0.7, at level 2.
    EXPECT_EQ(engine->control(VstTKHeritageCrunch::kCabinet), 4);
    EXPECT_DOUBLE_EQ(engine->cabinet().reflectionGain, double(-0.7f) * 2.0 * 0.25);
    EXPECT_EQ(engine->cabinet().delay1, 635); // 14.4 ms
    EXPECT_EQ(engine->cabinet().delay2, 825); // 18.7 ms
    engine->setParameter(VstTKHeritageCrunch::kCabinetLevel, 4);
    EXPECT_DOUBLE_EQ(engine->cabinet().reflectionGain, double(-0.7f) * 4.0 * 0.25);
}

} // namespace
} // namespace qb::test
