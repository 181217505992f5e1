// The CLEAN model's own parts: the distortion rows and their interpolation, the chorus
// modes and what BLEND, SPEED and DEPTH do in each, the chorus line's base delay and tap,
// and the model's own cabinet records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "ampsim/AmpTables.h"
#include "ampsim/VstTKHeritageClean.h"
#include "support/AmpSignals.h"

namespace qb::test {
namespace {

using namespace ampsim;

// EXPECT_DOUBLE_EQ allows four units in the last place, enough for a different order of rounding
// in the design but far too little to hide a wrong frequency or gain.
void expectShelf(const ShelfCoefficients& a, const ShelfCoefficients& b)
{
    EXPECT_DOUBLE_EQ(a.k, b.k);
    EXPECT_DOUBLE_EQ(a.h, b.h);
}

void expectLowPass(const CorrectedLowPassCoefficients& a, const CorrectedLowPassCoefficients& b)
{
    EXPECT_DOUBLE_EQ(a.p1, b.p1);
    EXPECT_DOUBLE_EQ(a.q, b.q);
}

TEST(CleanDistortionTest, RowsAtZeroFiftyAndHundredAndBetween)
{
    const double fs = 44100.0;
    // Expected values written with an f suffix are floats widened to double on purpose. 0.2f
    // differs from 0.2 by about 3e-9, which the comparisons below would reject.
    struct Row {
        const char* name;
        int32_t distortion;
        double gain, shelfHz, shelfDb, lowPassHz, threshold, k, nOverK, c7, c8, crossfade;
    };
    // Row 0, row 2, row 4 exactly; 60 is 0.4 of the way from row 2 to row 3 (the low-pass
    // corner geometrically).
    const Row rows[] = {
        { "0: row 0", 0, 1, 3.12f, -5.6f, 26000, 0.2f, 7, 1, 0.07f, 0.14f, 0 },
        { "50: row 2", 50, 8, 150, -9, 5500, 0.3f, 24, 1, 0.31f, 0.08f, -1 },
        { "100: row 4", 100, 50, 550, -13, 2600, 0.5f, 100, 0.7f, 0.9f, 0.08f, -1 },
        { "60: between rows 2 and 3", 60, 0.6 * 8 + 0.4 * 20, 0.6 * 150 + 0.4 * 300, 0.6 * -9 + 0.4 * -11,
            5500 * std::pow(3200.0 / 5500.0, 0.4), 0.6 * double(0.3f) + 0.4 * double(0.35f),
            0.6 * 24 + 0.4 * 50, 0.6 * 1 + 0.4 * double(0.8f), 0.6 * double(0.31f) + 0.4 * double(0.63f),
            double(0.08f), -1 },
        { "below the range: row 0", -20, 1, 3.12f, -5.6f, 26000, 0.2f, 7, 1, 0.07f, 0.14f, 0 },
        { "past the range: row 4", 250, 50, 550, -13, 2600, 0.5f, 100, 0.7f, 0.9f, 0.08f, -1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CleanDistortion d = designCleanDistortion(fs, row.distortion);
        EXPECT_DOUBLE_EQ(d.preGain, row.gain / 256.0);
        expectShelf(d.shelf, designFirstOrderShelf(fs, row.shelfHz, row.shelfDb, 0));
        expectLowPass(d.lowPass, designCorrectedLowPass(fs, row.lowPassHz));
        EXPECT_DOUBLE_EQ(d.threshold, row.threshold);
        // At distortion 100, n is 100 * 0.7 = 70, so the drive is 70 / 256, the feedback -0.9 /
        // 70, the bias 0.01, the shape exactly 1 and the output 100 * 0.08 / 16 = 0.5.
        const double n = row.k * row.nOverK;
        EXPECT_DOUBLE_EQ(d.drive, n / 256.0);
        EXPECT_DOUBLE_EQ(d.feedback, -row.c7 / n);
        EXPECT_DOUBLE_EQ(d.bias, 1.0 / row.k);
        EXPECT_DOUBLE_EQ(d.shape, (row.k - 1.0) / 99.0);
        EXPECT_DOUBLE_EQ(d.output, row.k * row.c8 / 16.0);
        EXPECT_EQ(d.crossfade, row.crossfade);
    }
    // The crossfade is not interpolated like the other values: it is 0 at distortion 0 and already
    // -1 at 1, although that setting lies only 0.04 of the way to row 1.
    EXPECT_EQ(designCleanDistortion(fs, 1).crossfade, -1.0) << "any distortion takes the circuit's output";
}

TEST(CleanDistortionTest, GainCurveTurnsTheShapeIntoASoftLimit)
{
    // With the shape (K - 1)/99 the curve's gain is 1/(1 + (K - 1)|u|): the circuit's
    // output e/(1 + (K - 1)|u|) never falls as |u| grows.
    const WaveshaperTable curve = cleanGainCurve();
    // This is the shape for K = 100, the strongest setting in the rows.
    const double shape = 99.0 / 99.0;
    double last = 0.0;
    for (double u = 0.0; u <= 1.0; u += 0.01) {
        // The curve is indexed from -1 to 1, so |u| from 0 to 1 is stretched over that range: 0.25
        // gives -0.5. The output there should be 0.25 / (1 + 99 * 0.25), about 0.0097. The
        // tolerances leave room for the curve being only an approximation.
        const double k = clip((std::fabs(u * shape) - 0.5) * 2.0);
        const double out = waveshape(k, curve) * u;
        EXPECT_NEAR(out, u / (1.0 + 99.0 * u), 0.002) << u;
        EXPECT_GE(out, last - 1e-4) << u;
        last = out;
    }
}

TEST(CleanChorusTest, OffMixesOnlyTheDrySignalAndBlendSetsTheOtherModes)
{
    // Level 64 leaves the dry gain at 0.5, and level 70 raises it by 3 dB to about 0.706. With the
    // chorus off, BLEND must change neither gain.
    const double g70 = dbStepGain(12); // output level 70: +3 dB
    for (const int32_t blend : { 0, 50, 100 }) {
        const CleanMix off = designCleanMix(blend, kChorusOff, 64);
        EXPECT_EQ(off.dry, 0.5) << blend;
        EXPECT_EQ(off.wet, 0.0) << blend;
        EXPECT_EQ(designCleanMix(blend, kChorusOff, 70).dry, g70 * 0.5) << blend;
    }
    // BLEND 0: w = 30, mostly dry; BLEND 100: w = 100, an equal mix. The blend curve is
    // cos(pi a / 2) within a percent.
    const auto cosine = [](double a) { return std::cos(std::numbers::pi * a / 2.0); };
    // The dry gain follows w / 200 and the wet gain (200 - w) / 200. At w = 30 that gives about
    // 0.486 dry and 0.117 wet, and at w = 100 both are about 0.354.
    for (const int32_t chorus : { kChorusCho, kChorusVib }) {
        const CleanMix low = designCleanMix(0, chorus, 64);
        EXPECT_NEAR(low.dry, 0.5 * cosine(30.0 / 200.0), 0.005);
        EXPECT_NEAR(low.wet, 0.5 * cosine(170.0 / 200.0), 0.005);
        const CleanMix full = designCleanMix(100, chorus, 64);
        EXPECT_DOUBLE_EQ(full.dry, full.wet);
        EXPECT_NEAR(full.dry, 0.5 * cosine(0.5), 0.005);
        const CleanMix mid = designCleanMix(50, chorus, 64);
        EXPECT_GT(mid.dry, full.dry);
        EXPECT_LT(mid.wet, full.wet);
    }
}

TEST(CleanChorusTest, SpeedAndDepthCountOnlyForVibrato)
{
    const double fs = 48000.0;
    // The offsets scale with the square root of the rate, so at 48 kHz they are about 1.043 times
    // their values at 44.1 kHz.
    const double rho = std::sqrt(fs / 44100.0);
    for (const int32_t chorus : { kChorusCho, kChorusOff }) {
        const CleanModulation a = designCleanModulation(fs, chorus, 0, 0);
        const CleanModulation b = designCleanModulation(fs, chorus, 100, 100);
        EXPECT_EQ(a.rate, b.rate);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.depth, b.depth);
        EXPECT_DOUBLE_EQ(a.offset, rho * 0.255000002682209);
        EXPECT_DOUBLE_EQ(a.smoothing, matchedOnePole(fs, 154.0));
    }
    const CleanModulation slow = designCleanModulation(fs, kChorusVib, 0, 50);
    const CleanModulation fast = designCleanModulation(fs, kChorusVib, 100, 50);
    EXPECT_GT(fast.rate, slow.rate);
    // Without depth the vibrato tap rests at offset 0.43, and full depth moves it to 0.255, both
    // before rho is applied. Its smoothing is designed with 1.59 where the other two modes use
    // 154.
    const CleanModulation still = designCleanModulation(fs, kChorusVib, 50, 0);
    EXPECT_EQ(still.depth, 0.0);
    EXPECT_DOUBLE_EQ(still.offset, rho * 0.43);
    EXPECT_DOUBLE_EQ(designCleanModulation(fs, kChorusVib, 50, 100).offset, rho * (0.215 + 0.04));
    EXPECT_DOUBLE_EQ(still.smoothing, matchedOnePole(fs, 1.590000033378601));
}

// A CLEAN engine at 48 kHz with the chorus mode and the knobs given.
std::unique_ptr<VstTKHeritageClean> cleanWith(int32_t chorus, int32_t blend, int32_t speed, int32_t depth)
{
    // The mode and knobs are set before the rate and without startSmoothing. A test that wants a
    // change during playing makes it afterwards on the returned engine.
    auto engine = std::make_unique<VstTKHeritageClean>();
    engine->setParameter(VstTKHeritageClean::kChorus, chorus);
    engine->setParameter(VstTKHeritageClean::kBlend, blend);
    engine->setParameter(VstTKHeritageClean::kSpeed, speed);
    engine->setParameter(VstTKHeritageClean::kDepth, depth);
    engine->setSampleRate(48000.0);
    return engine;
}

// Rendering 9600 frames, 0.2 s at 48 kHz, advances the engine's state. Comparisons therefore need
// a newly built engine on each side and not a second render of the same one.
std::vector<float> renderLeft(VstTKHeritageClean& engine)
{
    return runBlocks(playedSignal(9600, 48000.0), 128, [&](float** i, float** o, int32_t n) {
        engine.process(i, o, n, 1);
    }).left;
}

TEST(CleanChorusTest, TheEngineHearsSpeedAndDepthOnlyInVibratoAndBlendNotWhenOff)
{
    // A change made while playing: the same output as without it unless the mode uses it.
    const auto changed = [](int32_t chorus, int32_t index, int32_t value) {
        auto a = cleanWith(chorus, 50, 75, 50);
        auto b = cleanWith(chorus, 50, 75, 50);
        b->setParameter(index, value);
        b->startSmoothing(true);
        return renderLeft(*a) != renderLeft(*b);
    };
    EXPECT_FALSE(changed(kChorusCho, VstTKHeritageClean::kSpeed, 5));
    EXPECT_FALSE(changed(kChorusCho, VstTKHeritageClean::kDepth, 100));
    EXPECT_FALSE(changed(kChorusOff, VstTKHeritageClean::kSpeed, 5));
    EXPECT_FALSE(changed(kChorusOff, VstTKHeritageClean::kBlend, 100));
    EXPECT_TRUE(changed(kChorusVib, VstTKHeritageClean::kSpeed, 5));
    EXPECT_TRUE(changed(kChorusVib, VstTKHeritageClean::kDepth, 100));
    EXPECT_TRUE(changed(kChorusCho, VstTKHeritageClean::kBlend, 100));
    // Switching to vibrato picks up the SPEED set before.
    EXPECT_NE(renderLeft(*cleanWith(kChorusVib, 50, 5, 50)), renderLeft(*cleanWith(kChorusVib, 50, 95, 50)));
}

TEST(CleanChorusTest, BaseDelayAndTheTapStayWithinTheRing)
{
    struct Row {
        double rate;
        int32_t base;
    };
    // The base delay is about 2.56 ms at each of these rates: 113 / 44100 and 123 / 48000 both
    // come to that.
    const Row rows[] = { { 44100.0, 113 }, { 48000.0, 123 }, { 88200.0, 226 }, { 96000.0, 246 } };
    for (const Row& row : rows) {
        EXPECT_EQ(cleanChorusBaseDelay(row.rate), row.base) << row.rate;
        // The deepest vibrato, and a depth far past its range that drives the tap's
        // position to its limit of 1: the tap is at most the line's length plus the base
        // delay (and one for the interpolation) behind the write point.
        for (const int32_t depth : { 100, 32767 }) {
            auto engine = std::make_unique<VstTKHeritageClean>();
            engine->setParameter(VstTKHeritageClean::kChorus, kChorusVib);
            engine->setParameter(VstTKHeritageClean::kSpeed, 100);
            engine->setParameter(VstTKHeritageClean::kDepth, depth);
            engine->setSampleRate(row.rate);
            EXPECT_EQ(engine->chorusBaseDelay(), row.base);
            int32_t lowest = 1 << 30, highest = 0;
            // The tap can be read only between process calls, so half a second is rendered in
            // blocks of 4 frames to catch its extremes closely.
            runBlocks(playedSignal(size_t(row.rate / 2), row.rate), 4, [&](float** i, float** o, int32_t n) {
                engine->process(i, o, n, 1);
                lowest = std::min(lowest, engine->chorusTap());
                highest = std::max(highest, engine->chorusTap());
            });
            // At 48 kHz the base is 123, so the tap may come no nearer than 124 samples and go no
            // further than the line size plus 124. The last check is needed because a tap that
            // stood still could satisfy both limits.
            EXPECT_GE(lowest, row.base + 1) << row.rate << " depth " << depth;
            EXPECT_LE(highest, VstTKHeritageClean::kChorusLineSize + row.base + 1)
                << row.rate << " depth " << depth;
            EXPECT_GT(highest, lowest) << "the tap moves";
        }
    }
}

TEST(CleanCabinetTest, CabinetElevenIsTheModelsOwn)
{
    EXPECT_EQ(cleanCabinetRecord(11, 0).lowPassFrequency, 4000.0f);
    EXPECT_EQ(cleanCabinetRecord(11, 0).first.factor, 1.15f);
    EXPECT_EQ(cleanCabinetRecord(11, 1).lowPassFrequency, 1400.0f);
    EXPECT_EQ(cleanCabinetRecord(11, 1).second.frequency, 8500.0f);
    // Addresses are compared, so these lookups must return references to the shared table entries
    // and not copies. Cabinet numbers above 11 fall back to 11, whereas an unknown variant falls
    // back to record 0.
    EXPECT_EQ(&cleanCabinetRecord(12, 1), &cleanCabinetRecord(11, 1));
    EXPECT_EQ(&cleanCabinetRecord(11, 2), &cabinetRecords()[0]) << "a bad variant: the neutral record";
    EXPECT_EQ(&cleanCabinetRecord(8, 0), &cabinetRecords()[15]) << "the model's usual cabinet";

    auto engine = std::make_unique<VstTKHeritageClean>();
    engine->setSampleRate(48000.0);
    // Delays are rounded to the nearest sample: 14.6 ms at 48 kHz is 700.8 and gives 701, while
    // 2.3 ms is 110.4 and gives 110. The engine starts on its usual cabinet, and a cabinet change
    // takes effect at once, without setting the rate again.
    EXPECT_EQ(engine->cabinet().delay1, 701); // record 15: 14.6 ms
    engine->setParameter(VstTKHeritageClean::kCabinet, 11);
    EXPECT_EQ(engine->cabinet().delay1, 110); // 2.3 ms
    EXPECT_EQ(engine->cabinet().delay2, 240); // 5.0 ms
    EXPECT_DOUBLE_EQ(engine->cabinet().reflectionGain, 2.0 * 0.5 * 0.25);
}

} // namespace
} // namespace qb::test
