/*
 * Checks filter designs by comparing three views of the same response: a closed-form formula, the
 * section's own magnitudeDb, and the gain measured by running samples through it. A FilterCase
 * goes to designInto, which configures the section, and to analyticPower, which supplies the
 * expected value; measuredGain then runs a copy with cleared state, so one measurement cannot
 * disturb the next. The remaining tests cover shelves, the split into stages, what a redesign does
 * to running state, and sections with no order or no design.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/OFilterSection.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Design { ButterworthHighpass, ButterworthLowpass, OnePole, OnePoleLowpass, OnePoleHighpass };

const char* nameOf(Design d)
{
    switch (d) {
    case Design::ButterworthHighpass:
        return "ButterworthHighpass";
    case Design::ButterworthLowpass:
        return "ButterworthLowpass";
    case Design::OnePole:
        return "OnePole";
    case Design::OnePoleLowpass:
        return "OnePoleLowpass";
    case Design::OnePoleHighpass:
        return "OnePoleHighpass";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

// The order matters only to the Butterworth designs; designInto does not pass it to the one-pole
// ones, whose rows carry 1.
struct FilterCase {
    Design design;
    int32_t order;
    double sampleRate;
};

void designInto(OFilterSection& f, const FilterCase& c, double fc)
{
    switch (c.design) {
    case Design::ButterworthHighpass:
        f.designButterworthHighpass(c.order, fc, c.sampleRate);
        break;
    case Design::ButterworthLowpass:
        f.designButterworthLowpass(c.order, fc, c.sampleRate);
        break;
    case Design::OnePole:
        f.designOnePole(fc, c.sampleRate);
        break;
    case Design::OnePoleLowpass:
        f.designOnePoleLowpass(fc, c.sampleRate);
        break;
    case Design::OnePoleHighpass:
        f.designOnePoleHighpass(fc, c.sampleRate);
        break;
    }
}

// Closed-form power gain |H|^2 of each design at angular frequency w (radians/sample).
double analyticPower(const FilterCase& c, double fc, double w)
{
    // k is the corner on the tangent-warped frequency axis of the Butterworth formulas, x the step
    // coefficient of the one-pole designs. For a corner at fs / 64 they are about 0.0491 and
    // 0.0935.
    const double k = std::tan(kPi * fc / c.sampleRate);
    const double x = 1.0 - std::exp(-2.0 * kPi * fc / c.sampleRate);
    switch (c.design) {
    case Design::ButterworthHighpass: {
        // Avoids the division by omega, which is zero at DC.
        if (w == 0.0)
            return 0.0;
        const double omega = std::tan(w / 2.0);
        // At the corner omega equals k, so the ratio is 1 and the power is one half for every
        // order.
        return 1.0 / (1.0 + std::pow(k / omega, 2.0 * c.order));
    }
    case Design::ButterworthLowpass: {
        // At Nyquist the tangent has its pole, which floating point turns into some huge finite
        // number, so the exact limit is returned instead.
        if (w >= kPi)
            return 0.0;
        const double omega = std::tan(w / 2.0);
        return 1.0 / (1.0 + std::pow(omega / k, 2.0 * c.order));
    }
    case Design::OnePole:
    case Design::OnePoleLowpass:
        // At DC the denominator becomes x * x, so the gain is exactly one whatever the corner.
        return x * x / (1.0 - 2.0 * (1.0 - x) * std::cos(w) + (1.0 - x) * (1.0 - x));
    case Design::OnePoleHighpass: {
        // Both the pole and the scale are g. The factor 1 - cos(w) makes the gain zero at DC, and
        // at Nyquist it is 2g / (1 + g), slightly below one.
        const double g = 1.0 - x / 2.0;
        return g * g * 2.0 * (1.0 - std::cos(w)) / (1.0 - 2.0 * g * std::cos(w) + g * g);
    }
    }
    return 0.0;
}

// Steady-state amplitude of the filter's output for a unit input at fs / period
// (period samples, an integer, so the correlation spans whole cycles). period 1 = DC,
// 2 = Nyquist.
double measuredGain(OFilterSection& f, int period)
{
    // The first 25600 samples are run but not summed, so the start-up transient can fade before
    // measuring begins.
    const int settle = 64 * 400;
    // Rounds 8192 down to whole periods: 64 gives 8192, 3 would give 8190. The period must not
    // exceed 8192, or nothing would be measured and the final division would be by zero.
    const int measure = period * (8192 / period);
    double sumS = 0.0, sumC = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const double phase = 2.0 * kPi * double(n % period) / period;
        // A sine sampled at DC or Nyquist is zero at every sample, so those two cases use a
        // constant and an alternating sign as the unit input.
        const double x = period == 1 ? 1.0 : period == 2 ? (n % 2 ? -1.0 : 1.0) : std::sin(phase);
        const double y = f.processSample(x);
        if (n < settle)
            continue;
        if (period <= 2) {
            sumS += period == 1 ? y : (n % 2 ? -y : y);
        } else {
            sumS += y * std::sin(phase);
            sumC += y * std::cos(phase);
        }
    }
    if (period <= 2)
        return std::fabs(sumS / measure);
    // An output of amplitude A contributes A * measure / 2 to the correlation, spread over sine
    // and cosine according to its phase. The hypotenuse removes the phase, and the factor undoes
    // the scaling.
    return 2.0 / measure * std::hypot(sumS, sumC);
}

class FilterDesigns : public testing::TestWithParam<FilterCase> { };

// The corner sits at fs / 64 so that a whole number of cycles is measured.
TEST_P(FilterDesigns, MagnitudeMatchesTheClosedFormAtDcCornerAndNyquist)
{
    const FilterCase& c = GetParam();
    const double fc = c.sampleRate / 64.0;
    OFilterSection f;
    designInto(f, c, fc);
    struct Point {
        const char* name;
        double frequency;
        int period;
    };
    const Point points[] = { { "dc", 0.0, 1 }, { "corner", fc, 64 }, { "nyquist", c.sampleRate / 2.0, 2 } };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        const double w = 2.0 * kPi * p.frequency / c.sampleRate;
        const double expected = analyticPower(c, fc, w);
        const double db = f.magnitudeDb(p.frequency, c.sampleRate);
        // A gain of zero has no finite decibel value, so a bound is checked there, as for a
        // high-pass at DC.
        if (expected < 1e-12) {
            EXPECT_LE(db, -100.0);
        } else {
            EXPECT_NEAR(db, 10.0 * std::log10(expected), 1e-6);
        }
        // Works on a copy that starts from rest, so the three points do not influence each other
        // and f keeps its design.
        OFilterSection run = f;
        run.clearState();
        EXPECT_NEAR(measuredGain(run, p.period), std::sqrt(expected), 2e-6);
    }
    // Half power is -3.0103 dB. The one-pole designs are left out because their nominal corner is
    // not a half-power point.
    if (c.design == Design::ButterworthHighpass || c.design == Design::ButterworthLowpass) {
        EXPECT_NEAR(f.magnitudeDb(fc, c.sampleRate), -3.0102999566, 1e-6);
    }
}

// Two sample rates with six orders of both Butterworth types and three one-pole designs give 30
// rows. Odd and even orders are both needed, since only odd ones use the first-order stage.
std::vector<FilterCase> filterCases()
{
    std::vector<FilterCase> cases;
    for (double fs : { 44100.0, 96000.0 }) {
        for (int order = 1; order <= 6; ++order) {
            cases.push_back({ Design::ButterworthHighpass, order, fs });
            cases.push_back({ Design::ButterworthLowpass, order, fs });
        }
        cases.push_back({ Design::OnePole, 1, fs });
        cases.push_back({ Design::OnePoleLowpass, 1, fs });
        cases.push_back({ Design::OnePoleHighpass, 1, fs });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, FilterDesigns, testing::ValuesIn(filterCases()), [](const auto& info) {
    return std::string(nameOf(info.param.design)) + "Order" + std::to_string(info.param.order) + "At"
        + std::to_string(int(info.param.sampleRate));
});

struct ShelfCase {
    const char* name;
    bool highShelf;
    double gainDb;
    double dcDb;
    double nyquistDb;
};

const ShelfCase kShelfCases[] = {
    { "LowShelfBoost", false, 6.0, 6.0, 0.0 },
    { "LowShelfCut", false, -12.0, -12.0, 0.0 },
    { "HighShelfBoost", true, 9.0, 0.0, 9.0 },
    { "HighShelfCut", true, -6.0, 0.0, -6.0 },
    { "FlatShelf", true, 0.0, 0.0, 0.0 },
};

class ShelfDesigns : public testing::TestWithParam<ShelfCase> { };

// The corner frequency does not affect the two ends, so the gains at DC and Nyquist can be checked
// to 1e-9. The flat row makes sure that 0 dB leaves both ends at unity.
TEST_P(ShelfDesigns, FullGainAtOneEndAndUnityAtTheOther)
{
    const ShelfCase& c = GetParam();
    OFilterSection f;
    if (c.highShelf)
        f.designHighShelf1(4000.0, c.gainDb, 44100.0);
    else
        f.designLowShelf1(500.0, c.gainDb, 44100.0);
    EXPECT_EQ(f.getOrder(), 1);
    EXPECT_NEAR(f.magnitudeDb(0.0, 44100.0), c.dcDb, 1e-9);
    EXPECT_NEAR(f.magnitudeDb(22050.0, 44100.0), c.nyquistDb, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShelfDesigns, testing::ValuesIn(kShelfCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterSection, DisplayFiltersLoseAboutOneDecibelAtTheirCorners)
{
    OFilterSection hp, lp;
    hp.designOnePoleHighpass(20.0, 44100.0);
    lp.designOnePoleLowpass(20000.0, 44100.0);
    // The high-pass formula uses half of x, which puts the pole at about half the nominal corner.
    // The power there is then near 1 / (1 + 1/4) = 0.8, or roughly -0.97 dB instead of -3.
    EXPECT_NEAR(hp.magnitudeDb(20.0, 44100.0), -0.98, 0.01);
    EXPECT_NEAR(lp.magnitudeDb(20000.0, 44100.0), -0.99, 0.01);
}

TEST(FilterSection, OddOrderHasOneSecondOrderStagePlusTheFirstOrderStage)
{
    OFilterSection f;
    f.designButterworthHighpass(3, 1000.0, 44100.0);
    EXPECT_EQ(f.getOrder(), 3);
    EXPECT_NE(f.stageCoefficients(0), nullptr);
    // A null pointer marks an index past the last second-order stage. Order 3 has just one such
    // stage, and the remaining order sits in the separate first-order coefficients.
    EXPECT_EQ(f.stageCoefficients(1), nullptr);
    EXPECT_NE(f.firstOrderB0(), 0.0);
    // A designed high-pass stage blocks DC exactly.
    const double* s = f.stageCoefficients(0);
    EXPECT_NEAR(s[0] + s[1] + s[2], 0.0, 1e-15);
}

// Ten samples fill the state. After a redesign at the same order a zero input still yields output
// from that state, but moving from order 3 to 4 changes the stages and clears it, so the output is
// exactly zero.
TEST(FilterSection, RedesignKeepsStatesOnlyWhileTheOrderStays)
{
    OFilterSection f;
    f.designButterworthHighpass(3, 1000.0, 44100.0);
    for (int i = 0; i < 10; ++i)
        f.processSample(1.0);
    f.designButterworthHighpass(3, 2000.0, 44100.0);
    EXPECT_NE(f.processSample(0.0), 0.0);
    f.designButterworthHighpass(4, 2000.0, 44100.0);
    EXPECT_EQ(f.processSample(0.0), 0.0);
}

TEST(FilterSection, OnePoleCoefficientAndLowpass2UnitDcGain)
{
    OFilterSection f;
    f.designOnePole(2.0, 44100.0);
    // Exact comparison works because the expected value uses the same formula with 2 * pi * 2 Hz
    // already folded into 4 * pi. The feedback coefficient is the remainder to one, which
    // setOnePole also returns: 0.25 gives 0.75.
    EXPECT_EQ(f.firstOrderB0(), 1.0 - std::exp(-4.0 * kPi / 44100.0));
    EXPECT_EQ(f.firstOrderA1(), 1.0 - f.firstOrderB0());
    EXPECT_EQ(f.setOnePole(0.25), 0.75);

    OFilterSection lp;
    lp.designLowpass2(1000.0, 0.707106781, 48000.0);
    EXPECT_NEAR(lp.magnitudeDb(0.0, 48000.0), 0.0, 1e-12);
    EXPECT_NEAR(measuredGain(lp, 1), 1.0, 1e-9);
}

// With no stages the input comes out unchanged at 0 dB, and a negative order is clamped to that
// case. A new section differs: it has order 2 but no coefficients yet, so it outputs zero, and its
// response is reported as -100 dB instead of minus infinity.
TEST(FilterSection, OrderZeroPassesTheInputAndNegativeOrderIsEmpty)
{
    OFilterSection f;
    f.setOrder(0);
    EXPECT_EQ(f.processSample(0.3), 0.3);
    EXPECT_EQ(f.magnitudeDb(1000.0, 44100.0), 0.0);
    f.setOrder(-4);
    EXPECT_EQ(f.getOrder(), 0);
    EXPECT_EQ(f.processSample(-0.5), -0.5);
    OFilterSection unset; // order 2, no design yet
    EXPECT_EQ(unset.processSample(1.0), 0.0);
    EXPECT_EQ(unset.magnitudeDb(1000.0, 44100.0), -100.0);
}

} // namespace
