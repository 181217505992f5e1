// The DRIVE model's voicings: what each AMP TYPE selects, where the treble/presence pair
// reads its tables, the limiter after the second valve, and finite coefficients and output
// for every AMP TYPE over the TREBLE/PRESENCE grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ampsim/VstTKHeritageDrive.h"
#include "support/AmpSignals.h"

namespace qb::test {
namespace {

using namespace ampsim;

TEST(DriveVoicingTest, EachAmpTypeSelectsItsVoicing)
{
    struct Row {
        const char* name;
        int32_t ampType;
        DriveVoicing voicing;
        TreblePresenceTable table;
        DriveVoicingSection::Design design;
        float rcR2, rcPot; // the RC network's resistor and pot, 0 without one
        float phi1, phi2;
    };
    using D = DriveVoicingSection;
    // The four voicing numbers are network, shape, g and w. In these rows w 1 goes with the RC
    // network whatever g is. With w 0, g 1 goes with the high shelf and g 0 with the one-pole
    // section, the one row that reads table kB.
    const Row rows[] = {
        { "Raw1", 0, { 0, 2, 1, 0 }, TreblePresenceTable::kA, D::kHighShelf, 0, 0, 8.5f, 8.5f },
        { "Raw2", 1, { 0, 3, 1, 1 }, TreblePresenceTable::kA, D::kRcNetwork, 44000, 100000, 4.3f, 4.3f },
        { "Vintage1", 2, { 1, 2, 1, 0 }, TreblePresenceTable::kA, D::kHighShelf, 0, 0, 8.5f, 8.5f },
        { "Vintage2", 3, { 1, 3, 1, 1 }, TreblePresenceTable::kA, D::kRcNetwork, 44000, 100000, 4.3f, 4.3f },
        { "Modern1", 4, { 1, 2, 0, 1 }, TreblePresenceTable::kA, D::kRcNetwork, 580000, 25000, 4.3f, 13.5f },
        { "Modern2", 5, { 1, 3, 0, 0 }, TreblePresenceTable::kB, D::kOnePoleWithZero, 0, 0, 4.3f, 13.5f },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DriveVoicing& v = driveVoicing(row.ampType);
        EXPECT_EQ(v.network, row.voicing.network);
        EXPECT_EQ(v.shape, row.voicing.shape);
        EXPECT_EQ(v.g, row.voicing.g);
        EXPECT_EQ(v.w, row.voicing.w);
        EXPECT_EQ(treblePresencePosition(v, 50, 50).table, row.table);

        auto engine = std::make_unique<VstTKHeritageDrive>();
        // The section is read right after this call with no block processed, so an AMP TYPE change
        // has to reach the voicing design at once.
        engine->setParameter(VstTKHeritageDrive::kAmpType, row.ampType);
        const DriveVoicingSection& s = engine->voicingSection();
        EXPECT_EQ(s.design, row.design);
        if (row.design == D::kRcNetwork) {
            // An assertion that ends the test, because the next lines dereference the pointer. For
            // the other designs the pointer has to be null.
            ASSERT_NE(s.rc, nullptr);
            EXPECT_EQ(s.rc->r2, row.rcR2);
            EXPECT_EQ(s.rc->pot, row.rcPot);
        } else {
            EXPECT_EQ(s.rc, nullptr);
        }
        // The expected values are floats widened to double. A plain 4.3 would differ from 4.3f in
        // the low digits and fail the exact comparison.
        EXPECT_EQ(s.phi1, double(row.phi1));
        EXPECT_EQ(s.phi2, double(row.phi2));
    }
    // AMP TYPE values outside the list hold at its ends.
    EXPECT_EQ(&driveVoicing(-1), &driveVoicing(0));
    // Addresses are compared, not contents: an index past the end has to return the very entry of
    // the last type.
    EXPECT_EQ(&driveVoicing(9), &driveVoicing(5));
}

TEST(DriveVoicingTest, PresenceMovesTheColumnOnlyWithoutTheRcVoicing)
{
    struct Row {
        const char* name;
        int32_t ampType, presence;
        double column;
    };
    // The Modern2 rows fit presence / 25: 25 gives 1.0, 100 gives 4.0, and -40 would give -1.6 but
    // is held at 0.0. The RC types stay on a fixed column even at full presence, 0 for Vintage2
    // and 1 for Modern1.
    const Row rows[] = {
        { "Raw1 at 100", 0, 100, 2.526 },
        { "Raw1 at 0", 0, 0, 1.0 },
        { "Modern2 at 100: the last column", 5, 100, 4.0 },
        { "Modern2 at 25", 5, 25, 1.0 },
        { "Vintage2 (RC) at 100", 3, 100, 0.0 },
        { "Modern1 (RC) at 100", 4, 100, 1.0 },
        { "Raw1 past its range holds at the last column", 0, 300, 4.0 },
        { "Modern2 below its range", 5, -40, 0.0 },
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(
            treblePresencePosition(driveVoicing(row.ampType), 50, row.presence).column, row.column)
            << row.name;

    // The last column and the last row read their own entries: nothing beyond the table.
    const TreblePresenceValues last = treblePresenceValues({ 4.0, 10.0, TreblePresenceTable::kB });
    EXPECT_EQ(last.gain1Db, double(-7.4f));
    // Frequencies are stored as base-10 logarithms, so the raw entry for row 10, column 4 has to
    // be raised back before comparing.
    EXPECT_EQ(last.frequency1, std::pow(10.0, double(treblePresence(TreblePresenceTable::kB, 0, 10, 4))));
}

TEST(DriveVoicingTest, TrebleAtFullReadsRowTen)
{
    const TreblePresencePosition at = treblePresencePosition(driveVoicing(3), 100, 0);
    EXPECT_EQ(at.row, 10.0);
    EXPECT_EQ(at.column, 0.0);
    const TreblePresenceValues v = treblePresenceValues(at);
    EXPECT_EQ(v.gain1Db, double(-13.7f));
    EXPECT_EQ(v.gain2Db, double(13.9f));
    // The entry 2.34 stands for a frequency of about 219. The gain below is stored in decibels, so
    // -2.97 becomes a factor of about 0.71.
    EXPECT_EQ(v.frequency1, std::pow(10.0, double(2.34f)));
    EXPECT_EQ(v.gain, std::pow(10.0, double(-2.97f) / 20.0));
    // Half-way between rows: the mean of the two.
    const TreblePresenceValues mid = treblePresenceValues({ 0.0, 9.5, TreblePresenceTable::kA });
    EXPECT_DOUBLE_EQ(mid.gain2Db,
        (treblePresence(TreblePresenceTable::kA, 3, 9, 0) + treblePresence(TreblePresenceTable::kA, 3, 10, 0))
            / 2.0);
}

// The names speak of the output's sign, which is opposite to the input's. The input is doubled and
// scaled by -0.6225, so a positive input gives a negative output that passes down to -1, while a
// negative input gives a positive output held at the ceiling.
TEST(DriveVoicingTest, LimiterPassesNegativeValuesAndHoldsPositiveOnes)
{
    struct Row {
        double in, out;
    };
    const double ceiling = 2.0 * 0.013949999585747719;
    // Worked through: 0.5 gives 1.0 * -0.6225, and 1.0 would give -1.245 but stops at -1. An input
    // of -0.01 gives 0.01245, still under the ceiling of 0.0279, whereas -0.5 would give 0.6225
    // and is held. The long digits are the float constants written out in double, so that the
    // products match.
    const Row rows[] = {
        { 0.5, -0.6225000023841858 },
        { 0.1, 2.0 * 0.1 * -0.6225000023841858 },
        { 1.0, -1.0 }, // doubled past full scale
        { -0.01, 2.0 * 0.01 * 0.6225000023841858 },
        { -0.5, ceiling },
        { -1.0, ceiling },
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(driveLimiter(row.in), row.out) << row.in;
    // The sweep catches an overshoot between the table's points, such as near -0.0224, where the
    // scaled input first reaches the ceiling.
    for (double b = -1.0; b <= 1.0; b += 0.001)
        ASSERT_LE(driveLimiter(b), ceiling) << b;
    EXPECT_NEAR(ceiling, 0.0279, 1e-9);
}

bool finite(const SectionCoefficients& s)
{
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
}

bool finite(const BiquadCoefficients& c)
{
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.a1);
}

TEST(DriveVoicingTest, EveryAmpTypeOverTheTreblePresenceGridIsFinite)
{
    for (const double rate : kRates) {
        // The filters are designed at the doubled rate up to 48 kHz: 44100 becomes 88200 and 48000
        // becomes 96000, while the two higher rates stay as they are.
        const double toneRate = rate <= 48000.0 ? 2.0 * rate : rate;
        // One engine serves the whole grid at a rate, so its filter states carry over from one
        // setting to the next and the output has to stay bounded across those changes too.
        auto engine = std::make_unique<VstTKHeritageDrive>();
        engine->setSampleRate(rate);
        const StereoSignal in = playedSignal(32, rate);
        for (int32_t type = 0; type < 6; ++type) {
            engine->setParameter(VstTKHeritageDrive::kAmpType, type);
            for (int32_t treble = 0; treble <= 100; treble += 10) {
                engine->setParameter(VstTKHeritageDrive::kTreble, treble);
                for (int32_t presence = 0; presence <= 100; presence += 10) {
                    const std::string at = std::to_string(int(rate)) + " type " + std::to_string(type)
                        + " treble " + std::to_string(treble) + " presence " + std::to_string(presence);
                    const DriveVoicing& v = driveVoicing(type);
                    const TreblePresenceValues t
                        = treblePresenceValues(treblePresencePosition(v, treble, presence));
                    // The designs are checked apart from the audio, so a bad coefficient is
                    // reported at its own setting instead of as a bad sample later.
                    ASSERT_TRUE(finite(designBiquadByNumber(6, toneRate, t.frequency1, t.gain1Db, 1, 1, 0)))
                        << at;
                    ASSERT_TRUE(
                        finite(designBiquadByNumber(6, toneRate, t.frequency2, t.gain2Db, 1, t.gain / 4, 0)))
                        << at;
                    ASSERT_TRUE(finite(designDriveVoicingSection(toneRate, v, presence).section)) << at;

                    engine->setParameter(VstTKHeritageDrive::kPresence, presence);
                    engine->startSmoothing(true);
                    // The runner takes its signal by value and processes that copy in place, so
                    // the input stays intact for the next grid point.
                    const StereoSignal out = runBlocks(
                        in, 32, [&](float** i, float** o, int32_t n) { engine->process(i, o, n, 1); });
                    for (size_t k = 0; k < out.size(); ++k)
                        ASSERT_TRUE(std::isfinite(out.left[k]) && std::fabs(out.left[k]) <= 1.0f) << at;
                }
            }
        }
    }
}

} // namespace
} // namespace qb::test
