// The amp's coefficient designs against their analytic responses: gains at DC, at Nyquist
// and at the corner of every kind, the rate-matched one-pole, and the passive networks of
// every model over the whole pot range.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ampsim/AmpDesigns.h"
#include "support/AmpSignals.h"
#include "support/Response.h"

namespace qb::test {
namespace {

using namespace ampsim;

// 6 dB as a linear gain, the G of the shelf and peaking rows.
const double kA = std::pow(10.0, 6.0 / 20.0);

struct KindRow {
    const char* name;
    int16_t kind;
    int16_t secondOrder;
    double gainDb;
    double q;
    double factor;
    double dc, nyquist, corner; // expected magnitudes; corner at the design frequency
};

// Corner gains from the analogue prototypes the bilinear designs map exactly.
const KindRow kKindRows[] = {
    { "LowPass1", kLowPass, 0, 0, 1, 1, 1, 0, std::sqrt(0.5) },
    { "HighPass1", kHighPass, 0, 0, 1, 1, 0, 1, std::sqrt(0.5) },
    { "LowShelf1Boost", kLowShelf, 0, 6, 1, 1, kA, 1, std::sqrt((kA * kA + 1) / 2) },
    { "LowShelf1Cut", kLowShelf, 0, -6, 1, 1, 1 / kA, 1, std::sqrt(2 / (kA * kA + 1)) },
    { "LowShelf1Flat", kLowShelf, 0, 0, 1, 1, 1, 1, 1 },
    { "HighShelf1Boost", kHighShelf, 0, 6, 1, 1, 1, kA, std::sqrt((kA * kA + 1) / 2) },
    { "HighShelf1Cut", kHighShelf, 0, -6, 1, 1, 1, 1 / kA, std::sqrt(2 / (kA * kA + 1)) },
    { "ScaledLowShelf1Boost", kLowShelfScaled, 0, 6, 1, 1, kA, 1, std::sqrt(2 * kA * kA / (1 + kA * kA)) },
    { "ScaledLowShelf1Cut", kLowShelfScaled, 0, -6, 1, 1, 1 / kA, 1, std::sqrt((1 + 1 / (kA * kA)) / 2) },
    { "ScaledHighShelf1Boost", kHighShelfScaled, 0, 6, 1, 1, 1, kA, std::sqrt(2 * kA * kA / (kA * kA + 1)) },
    { "ScaledHighShelf1Cut", kHighShelfScaled, 0, -6, 1, 1, 1, 1 / kA,
        std::sqrt((kA * kA + 1) / (2 * kA * kA)) },
    { "PassThrough1", 0, 0, 6, 1, 0.5, 0.5, 0.5, 0.5 },
    { "Kind6PassThrough1", 6, 0, 6, 1, 0.5, 0.5, 0.5, 0.5 },
    { "LowPass2", kLowPass, 1, 0, 2, 1, 1, 0, 2 },
    { "LowPass2Factor", kLowPass, 1, 0, 2, 0.5, 0.5, 0, 1 },
    { "HighPass2", kHighPass, 1, 0, 0.7, 1, 0, 1, 0.7 },
    { "LowShelf2Boost", kLowShelf, 1, 6, 0.8, 1, kA, 1, std::sqrt((kA - 1) * (kA - 1) * 0.64 + kA) },
    { "LowShelf2Cut", kLowShelf, 1, -6, 0.8, 1, 1 / kA, 1,
        std::sqrt((1 / 0.64) / ((kA - 1) * (kA - 1) + kA / 0.64)) },
    { "HighShelf2Boost", kHighShelf, 1, 6, 0.8, 1, 1, kA, std::sqrt((kA - 1) * (kA - 1) * 0.64 + kA) },
    { "HighShelf2Cut", kHighShelf, 1, -6, 0.8, 1, 1, 1 / kA,
        std::sqrt((1 / 0.64) / ((kA - 1) * (kA - 1) + kA / 0.64)) },
    // Scaled second-order shelves: zeros (low) or poles (high) at the corner.
    { "ScaledLowShelf2Boost", kLowShelfScaled, 1, 6, 0.8, 1, kA, 1,
        std::sqrt((1 / 0.64) / ((1 / kA - 1) * (1 / kA - 1) + 1 / (kA * 0.64))) },
    { "ScaledHighShelf2Boost", kHighShelfScaled, 1, 6, 0.8, 1, 1, kA,
        std::sqrt((kA * kA / 0.64) / ((kA - 1) * (kA - 1) + kA / 0.64)) },
    { "PeakingBoost", kPeaking, 1, 6, 1.5, 1, 1, 1, kA },
    { "PeakingCut", kPeaking, 1, -6, 1.5, 1, 1, 1, 1 / kA },
    { "PeakingFirstOrderFlag", kPeaking, 0, 6, 1.5, 1, 1, 1, kA },
    { "PassThrough2", 0, 1, 6, 1, 2, 2, 2, 2 },
};

class BiquadKindTest : public ::testing::TestWithParam<KindRow> { };

TEST_P(BiquadKindTest, GainsAtDcNyquistAndCorner)
{
    const KindRow& row = GetParam();
    for (const double fs : kRates) {
        const BiquadCoefficients c
            = designBiquad(fs, { row.kind, row.secondOrder, 1000.0, row.gainDb, row.q, row.factor });
        EXPECT_NEAR(gainAt(c, 0.0, fs), row.dc, 1e-9) << fs;
        EXPECT_NEAR(gainAt(c, fs / 2, fs), row.nyquist, 1e-9) << fs;
        EXPECT_NEAR(gainAt(c, 1000.0, fs), row.corner, 1e-6) << fs;
        if (row.secondOrder == 0 && row.kind != kPeaking) {
            EXPECT_EQ(c.b2, 0.0);
            EXPECT_EQ(c.a2, 0.0);
        }
    }
}

// Rates low enough that the models' corners (cabinet sections up to 8.5 kHz, the tone
// stage's 26 kHz low-pass) lie at or beyond Nyquist.
const double kLowRates[] = { 8000.0, 11025.0, 16000.0, 22050.0 };

// Both poles inside the unit circle: 1 - a1 z^-1 - a2 z^-2 in the stability triangle.
bool stable(const BiquadCoefficients& c)
{
    return std::fabs(c.a2) < 1.0 && std::fabs(c.a1) < 1.0 - c.a2;
}

TEST_P(BiquadKindTest, StaysStableWithItsCornerAtOrBeyondNyquist)
{
    const KindRow& row = GetParam();
    for (const double fs : kLowRates) {
        for (const double f : { 0.45 * fs, 0.5 * fs, 0.55 * fs, 0.99 * fs, fs, 1.3 * fs, 26061.099609375 }) {
            const BiquadCoefficients c
                = designBiquad(fs, { row.kind, row.secondOrder, f, row.gainDb, row.q, 1.0 });
            EXPECT_TRUE(stable(c)) << f << " Hz at " << fs << ": a1 " << c.a1 << ", a2 " << c.a2;
            // The corner is held below Nyquist: the gains at both ends stay the design's.
            EXPECT_NEAR(gainAt(c, 0.0, fs), row.dc / row.factor, 1e-9) << f << " Hz at " << fs;
            EXPECT_NEAR(gainAt(c, fs / 2, fs), row.nyquist / row.factor, 1e-9) << f << " Hz at " << fs;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BiquadKindTest, ::testing::ValuesIn(kKindRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BiquadDesignTest, NumberSelectsKindAndOrderAndShiftScalesAllFive)
{
    struct Row {
        int32_t number;
        int16_t kind;
        int16_t secondOrder;
    };
    const Row rows[] = { { 0, kLowPass, 0 }, { 1, kLowPass, 0 }, { 2, kHighPass, 0 }, { 3, kLowShelf, 0 },
        { 4, kHighShelf, 0 }, { 5, kLowShelfScaled, 0 }, { 6, kHighShelfScaled, 0 }, { 7, kLowPass, 1 },
        { 8, kHighPass, 1 }, { 9, kLowShelf, 1 }, { 10, kHighShelf, 1 }, { 11, kLowShelfScaled, 1 },
        { 12, kHighShelfScaled, 1 }, { 13, kPeaking, 1 }, { 14, kLowPass, 1 } };
    for (const Row& row : rows) {
        const BiquadCoefficients want
            = designBiquad(48000.0, { row.kind, row.secondOrder, 2500.0, -4.5, 0.9, 1.5 });
        const BiquadCoefficients got = designBiquadByNumber(row.number, 48000.0, 2500.0, -4.5, 0.9, 1.5, 2);
        EXPECT_DOUBLE_EQ(got.b0, want.b0 / 4) << row.number;
        EXPECT_DOUBLE_EQ(got.b1, want.b1 / 4) << row.number;
        EXPECT_DOUBLE_EQ(got.b2, want.b2 / 4) << row.number;
        EXPECT_DOUBLE_EQ(got.a1, want.a1 / 4) << row.number;
        EXPECT_DOUBLE_EQ(got.a2, want.a2 / 4) << row.number;
    }
}

TEST(SectionDesignTest, CombinesAsParallelCascadeOrConstant)
{
    const double fs = 48000.0;
    const auto gains = [&](const SectionSpec& s) {
        const BiquadCoefficients c = designSection(fs, s, 1.0, 0);
        return std::pair { gainAt(c, 0.0, fs), gainAt(c, fs / 2, fs) };
    };
    // Second-order low-pass (factor 0.447) plus the constant 0.708 in parallel.
    auto [dc, ny] = gains({ 1, kLowPass, 0, 1, 5632.48f, 0, 2.0f, 0.447f, 1000, 0, 0.708f });
    EXPECT_NEAR(dc, 0.447 + 0.708, 1e-6);
    EXPECT_NEAR(ny, 0.708, 1e-6);
    // Low-pass (0.282) and high-pass (1.122) on one denominator, plus the constant 0.501.
    std::tie(dc, ny)
        = gains({ 1, kLowPass, kHighPass, 1, 1302.21f, 0, 0.4f, 0.282f, 999.75f, 0.501f, 1.122f });
    EXPECT_NEAR(dc, 0.282 + 0.501, 1e-6);
    EXPECT_NEAR(ny, 1.122 + 0.501, 1e-6);
    // First-order low-pass and high-pass summed: 1 at DC, 1.122 at Nyquist.
    std::tie(dc, ny) = gains({ 0, kLowPass, kHighPass, 1, 482.544f, 0, 1.0f, 1.0f, 1597.04f, 0, 1.122f });
    EXPECT_NEAR(dc, 1.0, 1e-6);
    EXPECT_NEAR(ny, 1.122, 1e-6);
    // First-order high-pass then a +2 dB high shelf: 0 at DC, 10^(2/20) at Nyquist.
    const SectionSpec cascade { 0, kHighPass, kHighShelf, 0, 120.09f, 1, 1, 1, 1802.97f, 2, 1 };
    std::tie(dc, ny) = gains(cascade);
    EXPECT_NEAR(dc, 0.0, 1e-9);
    EXPECT_NEAR(ny, std::pow(10.0, 2.0 / 20.0), 1e-6);
    // At any frequency the cascade is the product of its two designs.
    const BiquadCoefficients hp = designBiquad(fs, { kHighPass, 0, 120.09f, 1, 1, 1 });
    const BiquadCoefficients hs = designBiquad(fs, { kHighShelf, 0, 1802.97f, 2, 1, 1 });
    const BiquadCoefficients both = designSection(fs, cascade, 1.0, 0);
    for (const double f : { 50.0, 700.0, 5000.0 })
        EXPECT_NEAR(gainAt(both, f, fs), gainAt(hp, f, fs) * gainAt(hs, f, fs), 1e-9) << f;
    // A peaking kind is one second-order design whatever the mode.
    const BiquadCoefficients peak
        = designSection(fs, { 0, kPeaking, 0, 0, 950.523f, -5, 1.3f, 1, 1000, 0, 1 }, 1.0, 0);
    EXPECT_NEAR(gainAt(peak, 950.523, fs), std::pow(10.0, -5.0 / 20.0), 1e-6);

    // Shift scales all five, gain only the numerator.
    const BiquadCoefficients plain = designSection(fs, cascade, 1.0, 0);
    const BiquadCoefficients scaled = designSection(fs, cascade, 3.0, 2);
    EXPECT_DOUBLE_EQ(scaled.b0, plain.b0 * 0.75);
    EXPECT_DOUBLE_EQ(scaled.b1, plain.b1 * 0.75);
    EXPECT_DOUBLE_EQ(scaled.b2, plain.b2 * 0.75);
    EXPECT_DOUBLE_EQ(scaled.a1, plain.a1 * 0.25);
    EXPECT_DOUBLE_EQ(scaled.a2, plain.a2 * 0.25);
}

TEST(MatchedOnePoleTest, KeepsTheMagnitudeOfThe44kDesign)
{
    for (const double f : { 1.0003999471664429, 26.0, 1000.0, 5000.0, 11025.0 }) {
        const double r = 1.0 - std::exp(-2.0 * kPiF * f / 44100.0);
        EXPECT_EQ(matchedOnePole(44100.0, f), r) << f;
        EXPECT_EQ(matchedOnePole(44100.3, f), r) << "rounds to 44100";
        // Evaluated where the design's own pi puts f; 1 - cos of a 1 Hz corner keeps only
        // about eight digits.
        const double at = f * kPiF / std::numbers::pi;
        const double want = onePoleGainAt(r, at, 44100.0);
        for (const double fs : { 48000.0, 88200.0, 96000.0 })
            EXPECT_NEAR(onePoleGainAt(matchedOnePole(fs, f), at, fs), want, 1e-8) << f << " at " << fs;
    }
    // Above 11025 Hz the magnitude is kept at 11025 Hz.
    const double r = 1.0 - std::exp(-2.0 * kPiF * 26061.099609375 / 44100.0);
    const double at = 11025.0 * kPiF / std::numbers::pi;
    EXPECT_NEAR(onePoleGainAt(matchedOnePole(96000.0, 26061.099609375), at, 96000.0),
        onePoleGainAt(r, at, 44100.0), 1e-12);
    // No corner, no filter.
    EXPECT_EQ(matchedOnePole(48000.0, 0.0), 0.0);
    EXPECT_EQ(matchedOnePole(48000.0, -5.0), 0.0);
    EXPECT_EQ(matchedOnePole(48000.0, std::nan("")), 0.0);
}

TEST(FirstOrderDesignTest, AllpassAndTrapezoidPlaceTheirCorner)
{
    for (const double fs : kRates) {
        const double c = allpassCoefficient(fs, 100.0);
        // (-c + z^-1) / (1 - c z^-1): flat, a quarter turn at the corner.
        const BiquadCoefficients ap { -c, 1.0, 0.0, c, 0.0 };
        EXPECT_NEAR(gainAt(ap, 30.0, fs), 1.0, 1e-12);
        EXPECT_NEAR(std::arg(responseAt(ap, 100.0, fs)), -std::numbers::pi / 2, 1e-6);
        // The trapezoidal one-pole averaged over two samples is the bilinear low-pass.
        const double k = trapezoidOnePole(fs, 4.524750232696533);
        const BiquadCoefficients lp { k / 2, k / 2, 0.0, 1.0 - k, 0.0 };
        EXPECT_NEAR(gainAt(lp, 4.524750232696533, fs), std::sqrt(0.5), 1e-6);
    }
}

// The one-pole coefficients of the stages keep their filters stable whatever the corner: the
// matched and trapezoidal one-poles within (0, 2), the all-pass and the shelf's integrator
// too.
TEST(FirstOrderDesignTest, OnePolesStayStableWithTheirCornerAtOrBeyondNyquist)
{
    for (const double fs : kLowRates) {
        for (const double f : { 0.45 * fs, 0.5 * fs, 0.55 * fs, fs, 1.3 * fs, 26061.099609375 }) {
            const double matched = matchedOnePole(fs, f);
            EXPECT_TRUE(matched > 0.0 && matched <= 1.0) << matched << ": " << f << " Hz at " << fs;
            const double k = trapezoidOnePole(fs, f);
            EXPECT_TRUE(k > 0.0 && k < 2.0) << k << ": " << f << " Hz at " << fs;
            EXPECT_LT(std::fabs(allpassCoefficient(fs, f)), 1.0) << f << " Hz at " << fs;
            for (const double gainDb : { -6.0, 6.0 }) {
                const double shelf = designFirstOrderShelf(fs, f, gainDb, 0).k;
                EXPECT_TRUE(shelf > 0.0 && shelf < 2.0) << shelf << ": " << f << " Hz at " << fs;
            }
        }
    }
}

TEST(FirstOrderDesignTest, CorrectedLowPassHitsTheAnalogueGainNearNyquist)
{
    for (const double fs : kRates) {
        const double f = 15082.5;
        const CorrectedLowPassCoefficients c = designCorrectedLowPass(fs, f);
        // The runtime form back to (b0 + b1 z^-1) / (1 - p z^-1).
        const double p = 1.0 - c.p1;
        const BiquadCoefficients h { c.p1 * (1.0 - c.q), c.p1 * c.q, 0.0, p, 0.0 };
        EXPECT_NEAR(p, std::exp(-2.0 * kPiF * f / fs), 1e-15);
        EXPECT_NEAR(gainAt(h, 0.0, fs), 1.0, 1e-12);
        // Nyquist gets the analogue one-pole's gain at 0.85 of the Nyquist frequency.
        const double w = 2.0 * kPiF * f, wn = 0.85 * kPiF * fs;
        EXPECT_NEAR(gainAt(h, fs / 2, fs), w / std::sqrt(w * w + wn * wn), 1e-9);
    }
    // With a gain the zero stays and both taps scale.
    const SectionCoefficients g = designOnePoleWithZero(48000.0, 2.0 * kPiF * 20000.0, 0.832);
    EXPECT_NEAR(gainAt(asBiquad(g), 0.0, 48000.0), 0.832, 1e-12);
}

TEST(FirstOrderDesignTest, ShelfOfTheShelfStage)
{
    struct Row {
        double gainDb;
        int32_t variant;
        double dc;
    };
    const double a = std::pow(10.0, -4.78000020980835 / 20.0), b = std::pow(10.0, 3.0 / 20.0);
    const Row rows[] = { { -4.78000020980835, 0, a }, { -4.78000020980835, 1, 1 + (a - 1) / 2 },
        { 3.0, 0, b }, { 3.0, 1, 1 + (b - 1) / 2 }, { 3.0, 2, 1 } };
    for (const double fs : kRates) {
        for (const Row& row : rows) {
            const ShelfCoefficients c = designFirstOrderShelf(fs, 1238.697998046875, row.gainDb, row.variant);
            // x + h (a + a1), a the one-pole a1 + k (x - a1): 1 + h k (1 + z^-1) / (1 - (1 - k) z^-1).
            const BiquadCoefficients h { 1.0 + c.h * c.k, -(1.0 - c.k) + c.h * c.k, 0.0, 1.0 - c.k, 0.0 };
            EXPECT_NEAR(gainAt(h, 0.0, fs), row.dc, 1e-9);
            EXPECT_NEAR(gainAt(h, fs / 2, fs), 1.0, 1e-9);
            // The corner (moved down by the gain for a boost) is where the low-pass is -3 dB.
            const double t = std::tan(kPiF * 1238.697998046875 / fs)
                / (row.gainDb >= 0 ? std::pow(10.0, row.gainDb / 20) : 1.0);
            const double corner = std::atan(t) * fs / kPiF;
            const double hh = row.variant == 2 ? 0.0 : c.h;
            EXPECT_NEAR(gainAt(h, corner, fs), std::sqrt((1 + hh) * (1 + hh) + hh * hh), 1e-6);
        }
    }
}

TEST(FirstOrderDesignTest, ShelfFromCornersHasItsRatioAndCorner)
{
    for (const double fs : kRates) {
        for (const double ratio : { 0.2, 0.9, 1.0, 3.0, 40.0 }) {
            const double w = 2.0 * kPiF * 100.0, gain = 0.7;
            const BiquadCoefficients h = asBiquad(designShelfFromCorners(fs, w, ratio, gain));
            // The analogue shelf gain (s + ratio w) / (s + w): exact at DC, at Nyquist the
            // analogue gain at 0.9 (boost) or 0.85 (cut) of the Nyquist frequency, and about
            // it at the corner.
            const auto analogue = [&](double omega) {
                return gain * std::sqrt((omega * omega + ratio * ratio * w * w) / (omega * omega + w * w));
            };
            EXPECT_NEAR(gainAt(h, 0.0, fs), gain * ratio, 1e-12) << ratio;
            EXPECT_NEAR(gainAt(h, fs / 2, fs), analogue((ratio >= 1.0 ? 0.9 : 0.85) * kPiF * fs), 1e-12)
                << ratio;
            EXPECT_NEAR(gainAt(h, 100.0, fs), analogue(w), analogue(w) * 0.005) << ratio;
        }
    }
}

TEST(ControlCurveTest, TapersAndDecibelTables)
{
    EXPECT_EQ(potTaper(1.0, 0), 1.0);
    EXPECT_EQ(potTaper(1.0, 2), 1.0);
    EXPECT_NEAR(potTaper(1.0, 3), 1.0, 1e-12);
    EXPECT_NEAR(potTaper(1.0, 4), 1.0, 1e-12);
    EXPECT_EQ(potTaper(0.3, 1), 0.3);
    EXPECT_EQ(potTaper(0.3, 7), 0.3);
    EXPECT_NEAR(potTaper(0.5, 0), ((0.717 * 0.5 + 0.275) * 0.5 + 0.008) * 0.5, 1e-15);
    EXPECT_EQ(potTaper(1.3, 1), 1.0);
    EXPECT_EQ(potTaper(-0.2, 1), 0.0);
    EXPECT_EQ(potTaper(-0.2, 3), 0.0);
    EXPECT_EQ(potTaper(1.5, 2), 1.0) << "the cubic overshoots above 1";
    EXPECT_EQ(potTaper(std::nan(""), 0), 0.0);

    EXPECT_EQ(dbIndexQ15(64, 4), 2048);
    EXPECT_EQ(dbIndexQ15(64, 0), 32767);
    EXPECT_EQ(dbIndexQ15(76, 4), int32_t(2048 * double(3.981071710586548f)));
    EXPECT_EQ(dbIndexQ15(0, 4), dbIndexQ15(40, 4)) << "held at -24 dB";
    EXPECT_EQ(dbIndexQ15(127, 4), dbIndexQ15(88, 4)) << "held at +24 dB";
    EXPECT_EQ(dbIndexQ15(88, 4), 32458);

    EXPECT_EQ(dbStepGain(0), 1.0);
    EXPECT_NEAR(dbStepGain(-1), std::pow(10.0, -1.0 / 40.0), 1e-7);
    EXPECT_NEAR(dbStepGain(40), 10.0, 1e-12);
    EXPECT_NEAR(dbStepGain(-40), 0.1, 1e-12);
    for (int16_t i = -300; i <= 300; i += 7)
        EXPECT_NEAR(dbStepGain(i) / std::pow(10.0, i / 40.0), 1.0, 1e-7) << i;
}

TEST(NetworkDesignTest, GainNetworkClosesBelowItsSmallestPosition)
{
    const GainNetworkParts lead { 38500, 470000, 4.7e-10f, 1000000, 1e-9f, 0 };
    const GainNetworkCoefficients closed = designGainNetwork(48000.0, lead, 0.0);
    EXPECT_EQ(closed.first.x, 0.0);
    EXPECT_EQ(closed.first.y, 0.0);
    // The second section sees the position held at 1e-6.
    const GainNetworkCoefficients held = designGainNetwork(48000.0, lead, 1e-6);
    EXPECT_EQ(closed.second.x, held.second.x);
    EXPECT_EQ(closed.second.z, held.second.z);
    EXPECT_NE(held.first.x, 0.0);
    // More gain, more level through both sections at 1 kHz.
    double previous = 0.0;
    for (double p = 0.1; p <= 0.95; p += 0.1) {
        const GainNetworkCoefficients c = designGainNetwork(48000.0, lead, p);
        const double g = gainAt(asBiquad(c.first), 1000, 48000.0) * gainAt(asBiquad(c.second), 1000, 48000.0);
        EXPECT_GT(g, previous) << p;
        previous = g;
    }
}

// Every network of every model: finite and stable at every pot position and rate.
bool finiteSection(const SectionCoefficients& s)
{
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::fabs(s.z) < 1.0;
}

constexpr int kGrid = 101;

TEST(NetworkDesignTest, EveryModelsNetworksStayFiniteOverThePotRange)
{
    const GainNetworkParts gains[] = {
        { 38500, 470000, 4.7e-10f, 1000000, 1e-9f, 0 }, // LEAD
        { 48700, 2200000, 8.2e-11f, 250000, 1e-9f, 0 }, // DRIVE, first network
        { 48700, 519400, 2.082e-9f, 250000, 1e-9f, 0 }, // DRIVE, second network
    };
    const RcNetworkParts rcs[] = { { 1000000, 4700, 44000, 100000, 1e-7f, 26.7f },
        { 1000000, 4700, 44000, 25000, 1e-7f, 26.7f }, { 1000000, 4700, 580000, 100000, 1e-7f, 26.3f },
        { 1000000, 4700, 580000, 25000, 1e-7f, 26.3f } };
    const PresenceNetworkParts presence { { 1000000, 4700, 89000, 22000, 1e-7f, 25.5f }, 358.5263062f, 16, 15,
        0 };
    const ToneStackParts stacks[] = {
        { 220000, 22000, 670000, 1, 1, 0, 4.23e-10f, 2.29e-8f, 2.2e-8f, 33000, 0, 1, 32 }, // LEAD
        { 250000, 25000, 1000000, 1, 1, 0, 2.4999999292951713e-10f, 1.54e-8f, 2e-8f, 56000, 0, 1,
            32 }, // CRUNCH
        { 250000, 10000, 250000, 1, 1, 0, 1.4999999853326784e-10f, 8.199999967928306e-8f,
            4.700000033608376e-8f, 100000, 7800, 0, 128 }, // CLEAN
        { 250000, 25000, 1000000, 1, 1, 0, 6.80000000752301e-10f, 2e-8f, 2e-8f, 47000, 0, 1, 32 }, // DRIVE
        { 250000, 25000, 1000000, 1, 1, 0, 4.999999858590343e-10f, 2e-8f, 2e-8f, 47000, 0, 1, 32 },
        { 250000, 25000, 1000000, 1, 1, 0, 4.999999858590343e-10f, 2e-8f, 2e-8f, 47000, 0, 2, 32 }, // mode 2
    };
    for (const double fs : kRates) {
        for (const double f : { fs, 2.0 * fs }) { // the tone stages run oversampled
            for (int i = 0; i < kGrid; ++i) {
                const double p = i / double(kGrid - 1);
                for (const GainNetworkParts& g : gains) {
                    const GainNetworkCoefficients c = designGainNetwork(f, g, potTaper(p, 0));
                    ASSERT_TRUE(finiteSection(c.first) && finiteSection(c.second)) << f << " p " << p;
                }
                for (const RcNetworkParts& rc : rcs)
                    ASSERT_TRUE(finiteSection(designRcNetwork(f, rc, potTaper(p, 0)))) << f << " p " << p;
                const PresenceCoefficients pc = designPresenceNetwork(f, presence, potTaper(p, 0));
                ASSERT_TRUE(std::isfinite(pc.x) && std::isfinite(pc.y) && std::isfinite(pc.z)
                    && std::isfinite(pc.w) && pc.w > 0.0)
                    << f << " p " << p;
                for (const ToneStackParts& ts : stacks) {
                    for (const double other : { 0.0, 0.5, 1.0 }) {
                        for (const auto& [bass, middle, treble] : { std::tuple { p, other, other },
                                 std::tuple { other, p, other }, std::tuple { other, other, p } }) {
                            const ToneStackCoefficients k
                                = toneStackCoefficients(designToneStack(f, ts, bass, middle, treble), 64.0);
                            for (const double v : k.k)
                                ASSERT_TRUE(std::isfinite(v))
                                    << f << " " << bass << " " << middle << " " << treble;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qb::test
