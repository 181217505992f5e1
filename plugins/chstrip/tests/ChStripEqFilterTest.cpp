// The EQ section: designs against the independently computed golden responses, the
// pass-through guard and the 10 ms coefficient crossfade.
#include <gtest/gtest.h>

#include <cmath>

#include "ChStripGolden.h"
#include "chstrip/ChStripEqFilter.h"

namespace qb::test {
namespace {

using chstrip::ChStripEqFilter;

// The case's design number picks the designer: 0 is peaking, 1 is the low shelf, and anything else
// falls to the high shelf. Only the peaking design takes the case's q; both shelves pass a fixed
// 0.32, so q in a shelf case has no effect.
void design(ChStripEqFilter& f, const golden::EqCase& c)
{
    switch (c.design) {
    case 0:
        f.designPeaking(c.sampleRate, c.frequency, c.gainDb, c.q, 0.70, 18.0);
        break;
    case 1:
        f.designLowShelf(c.sampleRate, c.frequency, c.gainDb, 0.32, 18.0);
        break;
    default:
        f.designHighShelf(c.sampleRate, c.frequency, c.gainDb, 0.32, 18.0);
        break;
    }
}

TEST(ChStripEqFilterTest, ResponsesMatchTheGoldenValues)
{
    for (const auto& c : golden::kEqCases) {
        ChStripEqFilter f;
        design(f, c);
        EXPECT_NEAR(f.magnitudeDb(c.at, c.sampleRate), c.expectedDb, 1e-4)
            << c.label << " at " << c.sampleRate << " Hz, " << c.gainDb << " dB, response at " << c.at;
    }
}

TEST(ChStripEqFilterTest, PeakingHitsItsGainAtTheCentreAndZeroGainIsUnity)
{
    for (const double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 }) {
        for (const double q : { 0.5, 1.0, 4.0, 16.0 }) {
            for (const double g : { -18.0, -6.0, 3.0, 18.0 }) {
                ChStripEqFilter f;
                f.designPeaking(fs, 1000.0, g, q, 0.70, 18.0);
                EXPECT_NEAR(f.magnitudeDb(1000.0, fs), g, 1e-9) << fs << " " << q << " " << g;
            }
            ChStripEqFilter flat;
            flat.designPeaking(fs, 5000.0, 0.0, q, 0.70, 18.0);
            // The last frequency follows the rate to stay below Nyquist: 0.45 * 44100 is 19845 Hz,
            // under 22050.
            for (const double at : { 20.0, 1000.0, 5000.0, 0.45 * fs }) {
                EXPECT_NEAR(flat.magnitudeDb(at, fs), 0.0, 1e-12);
            }
        }
    }
}

TEST(ChStripEqFilterTest, ShelvesReachTheirGainAtTheEnds)
{
    ChStripEqFilter low;
    low.designLowShelf(48000.0, 200.0, 9.0, 0.32, 18.0);
    EXPECT_NEAR(low.magnitudeDb(0.0, 48000.0), 9.0, 1e-9);
    // 24000 Hz is Nyquist at this rate, so 0 Hz and 24000 Hz are the two ends where a shelf has
    // its full gain or none.
    EXPECT_NEAR(low.magnitudeDb(24000.0, 48000.0), 0.0, 1e-9);
    ChStripEqFilter high;
    high.designHighShelf(48000.0, 2000.0, -9.0, 0.32, 18.0);
    EXPECT_NEAR(high.magnitudeDb(0.0, 48000.0), 0.0, 1e-9);
    EXPECT_NEAR(high.magnitudeDb(24000.0, 48000.0), -9.0, 1e-9);
}

TEST(ChStripEqFilterTest, HighBandAboveNyquistPassesBelow44100Only)
{
    ChStripEqFilter f;
    // Nyquist is 16000 Hz here, below the band's 20000 Hz, and the rate is under 44100, so the set
    // must be exactly the identity.
    f.designHighShelf(32000.0, 20000.0, 12.0, 0.32, 18.0);
    EXPECT_EQ(f.designSet(), (chstrip::BiquadCoefficients { 1, 0, 0, 0, 0 }));
    EXPECT_EQ(f.magnitudeDb(1000.0, 32000.0), 0.0);
    EXPECT_TRUE(f.isDesignPending());
    f.designHighShelf(44100.0, 20000.0, 12.0, 0.32, 18.0);
    // Entries 1 to 4 are zero in the pass-through set, so a nonzero one shows that a real design
    // was made; 20000 Hz lies below the 22050 Hz Nyquist.
    EXPECT_NE(f.designSet()[3], 0.0);
    // The guard needs both conditions: a low band at a low rate is designed.
    f.designPeaking(22050.0, 1000.0, 6.0, 1.0, 0.70, 18.0);
    EXPECT_NE(f.designSet()[4], 0.0);
}

TEST(ChStripEqFilterTest, ConstructedSectionIsSilentThenFadesIn)
{
    // 48 kHz: the crossfade is 480 samples. A boost that doubles DC shows the fade.
    ChStripEqFilter f;
    // 20 * log10(2) is about 6.02 dB, a factor of 2 at DC, so a constant input of 1.0 must settle
    // at 2.0.
    f.designLowShelf(48000.0, 1000.0, 20.0 * std::log10(2.0), 0.32, 18.0);
    // The new design is not taken up at once: the first 480 samples stay exactly zero, and the
    // fade to it fills the next 480.
    for (int i = 0; i < 480; ++i) {
        ASSERT_EQ(f.process(48000.0, 1.0), 0.0) << i;
    }
    double previous = 0.0;
    double y = 0.0;
    for (int i = 0; i < 480; ++i) {
        y = f.process(48000.0, 1.0);
        ASSERT_GE(y, previous) << i;
        previous = y;
    }
    EXPECT_GT(y, 1.9);
    // The extra 4800 samples let the filter's own response die away before the tight comparison
    // with 2.0.
    for (int i = 0; i < 4800; ++i) {
        y = f.process(48000.0, 1.0);
    }
    EXPECT_NEAR(y, 2.0, 1e-9);
    EXPECT_FALSE(f.isDesignPending());
}

TEST(ChStripEqFilterTest, DesignDuringACrossfadeWaitsForItsEnd)
{
    ChStripEqFilter f;
    f.designLowShelf(44100.0, 100.0, 6.0, 0.32, 18.0);
    const double n = 441.0;
    // 541 calls: 441 of silence, then 100 of the fade-in.
    for (int i = 0; i < n + 100; ++i) { // the first fade-in is running
        f.process(44100.0, 0.5);
    }
    const auto running = f.currentSet();
    f.designLowShelf(44100.0, 100.0, -6.0, 0.32, 18.0);
    // Another 341 calls bring the fade to 441 samples; the single call after the loop is the one
    // that takes up the waiting design.
    for (int i = 100; i < n; ++i) {
        f.process(44100.0, 0.5);
        ASSERT_EQ(f.currentSet(), running) << "changed mid-crossfade at " << i;
        ASSERT_TRUE(f.isDesignPending());
    }
    f.process(44100.0, 0.5);
    EXPECT_EQ(f.currentSet(), f.designSet());
    EXPECT_FALSE(f.isDesignPending());
}

} // namespace
} // namespace qb::test
