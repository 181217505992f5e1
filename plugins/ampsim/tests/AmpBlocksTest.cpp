// The per-sample blocks: each realises its design, the decimator rejects the band it must,
// the waveshaper never leaves its table, the cabinet's neutral record is a plain delay, and
// the smoother and the dither keep their bounds.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpCabinet.h"
#include "ampsim/AmpTables.h"
#include "ampsim/FirDecimator.h"
#include "ampsim/Rand15.h"
#include "ampsim/Smoother.h"
#include "support/AmpSignals.h"
#include "support/Response.h"

namespace qb::test {
namespace {

using namespace ampsim;

// Gain at f of a block with state, from its response to a small impulse (small enough that
// no clip engages).
double blockGainAt(const std::function<double(double)>& block, double f, double fs, int length = 1 << 17)
{
    constexpr double kImpulse = 1e-3;
    std::complex<double> sum = 0.0;
    for (int n = 0; n < length; ++n)
        sum += block(n == 0 ? kImpulse : 0.0) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / fs);
    return std::abs(sum) / kImpulse;
}

std::vector<double> noise(int n, double amplitude, uint32_t seed = 7)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0) * amplitude;
    }
    return v;
}

TEST(StageBlockTest, FirstOrderSectionEqualsTheDirectForm)
{
    const SectionCoefficients designs[] = {
        designShelfFromCorners(48000.0, 2 * kPiF * 300, 4.0, 0.3),
        designShelfFromCorners(96000.0, 2 * kPiF * 3000, 0.25, 1.7),
        { 0.9, -0.85, 0.999 },
    };
    for (const SectionCoefficients& c : designs) {
        double s = 0.0, x1 = 0.0, y1 = 0.0;
        for (const double x : noise(5000, 0.9)) {
            const double y = firstOrderSection(x, c.x, c.x + c.y, c.z - 1.0, s);
            const double direct = c.x * x + c.y * x1 + c.z * y1;
            ASSERT_NEAR(y, direct, 1e-12 * (1.0 + std::fabs(direct)));
            x1 = x;
            y1 = direct;
        }
    }
}

TEST(StageBlockTest, OnePoleBlocksRealiseTheirDesigns)
{
    for (const double fs : kRates) {
        // dcBlock: the bilinear high-pass, -3 dB at its corner.
        const double k = trapezoidOnePole(fs, 30.0);
        double s = 0.0;
        EXPECT_NEAR(blockGainAt([&](double x) { return dcBlock(x, k, s); }, 30.0, fs), std::sqrt(0.5), 1e-3);
        // shelfStage: the gain 10^(G/20) at DC and 1 at Nyquist.
        const ShelfCoefficients sh = designFirstOrderShelf(fs, 1238.697998046875, -4.78000020980835, 0);
        s = 0.0;
        EXPECT_NEAR(blockGainAt([&](double x) { return shelfStage(x, sh, s); }, 0.0, fs),
            std::pow(10.0, -4.78000020980835 / 20), 1e-4);
        s = 0.0;
        EXPECT_NEAR(blockGainAt([&](double x) { return shelfStage(x, sh, s); }, fs / 2, fs), 1.0, 1e-6);
        // correctedLowPass: unity at DC, the designed gain at Nyquist.
        const CorrectedLowPassCoefficients lp = designCorrectedLowPass(fs, 15082.5);
        const double p = 1.0 - lp.p1;
        const BiquadCoefficients h { lp.p1 * (1.0 - lp.q), lp.p1 * lp.q, 0.0, p, 0.0 };
        s = 0.0;
        EXPECT_NEAR(blockGainAt([&](double x) { return correctedLowPass(x, lp, s); }, 0.0, fs), 1.0, 1e-6);
        s = 0.0;
        EXPECT_NEAR(blockGainAt([&](double x) { return correctedLowPass(x, lp, s); }, fs / 2, fs),
            gainAt(h, fs / 2, fs), 1e-6);
        // clippedOnePole: the one-pole of its coefficient.
        const double m = matchedOnePole(fs, 26061.099609375);
        s = 0.0;
        EXPECT_NEAR(blockGainAt([&](double x) { return clippedOnePole(x, m, s); }, 5000.0, fs),
            onePoleGainAt(m, 5000.0, fs), 1e-6);
    }
}

TEST(StageBlockTest, BlocksClipAtFullScale)
{
    double s = 0.9;
    EXPECT_EQ(clippedOnePole(5.0, 0.5, s), 1.0);
    EXPECT_EQ(s, 1.0);
    s = 0.0;
    EXPECT_EQ(dcBlock(-3.0, 0.01, s), -1.0);
    EXPECT_EQ(clip(std::numeric_limits<double>::infinity()), 1.0);
}

TEST(FirDecimatorTest, SetFiftyFiveRejectsTheOriginalNyquist)
{
    FirDecimator fir;
    ASSERT_TRUE(loadFirCoefficients(fir, 1, 5, 2));
    EXPECT_EQ(fir.c[0], 0.0220821833);
    EXPECT_EQ(fir.c[31], 0.000149215814);
    double sum = 0.0;
    for (const double c : fir.c)
        sum += c;
    EXPECT_NEAR(sum, 1.0, 1e-8);
    EXPECT_FALSE(loadFirCoefficients(fir, 0, 7, 0)) << "set 70 is past the bank";
    EXPECT_EQ(fir.c[0], 0.0220821833) << "a refused set changes nothing";

    // Amplitude of the decimated output for a tone at the doubled rate. At the original
    // Nyquist every output sample sits at one phase of the tone, so two phases a quarter
    // turn apart give the amplitude; elsewhere the outputs sweep the phases.
    const auto amplitude = [&](double cyclesPerSample) {
        const int phases = cyclesPerSample == 0.25 ? 2 : 1;
        double squares = 0.0;
        for (int k = 0; k < phases; ++k) {
            const double phase = k * std::numbers::pi / 2;
            FirDecimator d = fir;
            double peak = 0.0;
            for (int m = 0; m < 400; ++m) {
                const double b = 0.5 * std::cos(2 * std::numbers::pi * cyclesPerSample * (2 * m) + phase);
                const double a = 0.5 * std::cos(2 * std::numbers::pi * cyclesPerSample * (2 * m + 1) + phase);
                const double y = firDecimate32(a, b, d);
                if (m > 40)
                    peak = std::max(peak, std::fabs(y));
            }
            squares += peak * peak;
        }
        return std::sqrt(squares) / 0.5;
    };
    // The original Nyquist is a quarter of the doubled rate.
    EXPECT_NEAR(20 * std::log10(amplitude(0.25)), -38.6, 0.1);
    EXPECT_NEAR(20 * std::log10(amplitude(0.05)), 0.0, 0.2);
    FirDecimator d = fir;
    double y = 0.0;
    for (int m = 0; m < 40; ++m)
        y = firDecimate32(0.5, 0.5, d);
    EXPECT_NEAR(y, 0.5, 1e-8);
}

TEST(FirDecimatorTest, TheBankHoldsSeventyNormalisedSets)
{
    for (int32_t set = 0; set < kFirSetCount; ++set) {
        const double* c = firCoefficientSet(set);
        ASSERT_NE(c, nullptr);
        double sum = 0.0, energy = 0.0, centroid = 0.0;
        for (int j = 0; j < kFirTaps; ++j) {
            sum += c[j];
            energy += c[j] * c[j];
            centroid += j * c[j] * c[j];
        }
        EXPECT_NEAR(sum, 1.0, 1e-8) << set;
        if (set % 2 == 0) {
            for (int j = 0; j < kFirTaps / 2; ++j)
                EXPECT_NEAR(c[j], c[kFirTaps - 1 - j], 1e-11) << "set " << set << " is linear phase";
        } else {
            EXPECT_LT(centroid / energy, 12.5) << "set " << set << " is minimum phase";
        }
    }
    EXPECT_EQ(firCoefficientSet(70), nullptr);
    EXPECT_EQ(firCoefficientSet(-1), nullptr);
}

TEST(WaveshaperTest, NeverReadsOutsideEitherTableSize)
{
    for (const int32_t size : { 257, 1025 }) {
        // A heap copy of exactly the table's size, so that a stray read is caught.
        std::vector<int16_t> values(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i)
            values[size_t(i)] = int16_t(-32768 + int32_t(int64_t(i) * 32767 / (size - 1)));
        const WaveshaperTable t { values.data(), size, size / 2 };
        EXPECT_EQ(waveshape(1.0, t), values.back() / 32768.0) << size;
        EXPECT_EQ(waveshape(-1.0, t), values.front() / 32768.0) << size;
        EXPECT_EQ(waveshape(1e9, t), values.back() / 32768.0) << size;
        EXPECT_EQ(waveshape(-std::numeric_limits<double>::infinity(), t), values.front() / 32768.0) << size;
        for (double v = -1.0; v <= 1.0; v += 1.0 / 1024.0) {
            const double y = waveshape(v, t);
            ASSERT_GE(y, -1.0);
            ASSERT_LE(y, 1.0);
        }
        // Between two entries: linear interpolation, 512 entries per unit input.
        const double v = 3.25 / 512.0;
        const double e = values[size_t(size / 2 + 3)] / 32768.0, n = values[size_t(size / 2 + 4)] / 32768.0;
        EXPECT_NEAR(waveshape(v, t), e + (n - e) * 0.25, 1e-15);
    }
    // The 257-entry curves reach their last entry at a quarter of full scale.
    const WaveshaperTable t3 = ampCurve(AmpCurve::kT3);
    EXPECT_EQ(waveshape(0.25, t3), t3.values[256] / 32768.0);
}

// The model curves are looked up in their doubles, widened past the curve's ends: every
// input, inside the range or beyond it, must read what the 16-bit entries held inside the
// table give (a stray read past the widening shows under the address sanitizer).
TEST(WaveshaperTest, ScaledCurvesReadAsTheirEntriesHeldInsideTheTable)
{
    std::vector<WaveshaperTable> curves { cleanGainCurve() };
    for (int32_t c = 0; c < int32_t(AmpCurve::kCount); ++c)
        curves.push_back(ampCurve(AmpCurve(c)));
    for (const WaveshaperTable& scaled : curves) {
        ASSERT_NE(scaled.scaled, nullptr);
        const WaveshaperTable entries { scaled.values, scaled.size, scaled.centre };
        for (double v = -1.5; v <= 1.5; v += 1.0 / 4096.0 + 1e-9)
            ASSERT_EQ(waveshape(v, scaled), waveshape(v, entries)) << scaled.size << " at " << v;
        for (double g = -0.25; g <= 0.25; g += 1.0 / 8192.0 + 1e-10)
            ASSERT_EQ(gridCurve(g, scaled), gridCurve(g, entries)) << scaled.size << " at " << g;
        for (const double v : { -1.0, 1.0, -1e300, 1e300 })
            EXPECT_EQ(waveshape(v, scaled), waveshape(v, entries)) << v;
        EXPECT_TRUE(std::isnan(waveshape(std::nan(""), scaled)));
        EXPECT_TRUE(std::isnan(gridCurve(std::nan(""), scaled)));
        EXPECT_TRUE(std::isnan(waveshape(std::nan(""), entries)));
    }
}

// The valve stages reach their curves in one multiply-add (triodeCurve) where the grid and
// the curve took four multiplies; the scalings by powers of two make it the same number, bit
// for bit, for every gain and bias the designs give (a bias of 0 included), inside the clip
// range, beyond it, at tiny and subnormal inputs and for NaN. The tube stage's halved input takes the
// halving in its gain, and clipFlat() is clip() without the branches.
TEST(WaveshaperTest, TriodeCurveIsTheGridAndCurveBitForBit)
{
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    const WaveshaperTable t1 = ampCurve(AmpCurve::kT1), t3 = ampCurve(AmpCurve::kT3);
    struct Stage {
        const char* name;
        double g, p;
        const WaveshaperTable& table;
    };
    const TubeStageCoefficients tube = designTubeStage(44100.0, { 2.0f, -0.394f, 86.3922119f, -8.0f }, t1);
    const ShaperStageCoefficients shaper
        = designShaperStage(88200.0, { 35.3f, -0.262f, 1.0f, 0.367f, 7.9868f }, t1, 0.0);
    const PushPullCoefficients valves
        = designPushPullStage(96000.0, { 215.1f, 0.0f, -0.00465f, 0.6f, 13.5f }, t3);
    const Stage stages[] = { { "tube", tube.g, tube.p, t1 }, { "shaper", shaper.g, shaper.p, t1 },
        { "push-pull, bias 0", valves.g, valves.pA, t3 }, { "steep", 40.0, -1e-3, t3 } };
    std::vector<double> inputs { 0.0, -0.0, 1e-300, -1e-300, 1e-310, -4e-320, 1.0, -1.0, 2.0, -2.0, 1e300,
        -1e300, std::numeric_limits<double>::infinity(), std::nan("") };
    for (const double v : noise(20000, 2.5))
        inputs.push_back(v);
    for (const double v : noise(2000, 1e-4, 11))
        inputs.push_back(v);
    for (const Stage& st : stages) {
        const GridCoefficients grid = gridCoefficients(st.g, st.p);
        for (const double b : inputs) {
            const double clipped = clip(b);
            ASSERT_EQ(bits(triodeCurve(clipped, grid.gain, grid.bias, st.table)),
                bits(gridCurve(triodeGrid(clipped, st.g, st.p), st.table)))
                << st.name << " at " << b;
            const double halved = std::min(std::max(b, -2.0), 2.0);
            ASSERT_EQ(bits(triodeCurve(halved, grid.gain * 0.5, grid.bias, st.table)),
                bits(gridCurve(triodeGrid(clip(b / 2.0), st.g, st.p), st.table)))
                << st.name << " halved at " << b;
            ASSERT_EQ(bits(clipFlat(b)), bits(clip(b))) << b;
        }
    }
}

TEST(WaveshaperTest, OperatingPointRoundsTheBiasAndFallsBackOnAFlatCurve)
{
    const WaveshaperTable t1 = ampCurve(AmpCurve::kT1);
    const OperatingPoint op = tableOperatingPoint(t1, -0.394);
    EXPECT_EQ(op.index, 78);
    EXPECT_EQ(op.slope, (t1.values[79] - t1.values[77]) / 512.0);
    EXPECT_EQ(tableOperatingPoint(t1, -2.5 / 128).index, 125) << "halves away from zero";
    EXPECT_EQ(tableOperatingPoint(t1, 2.5 / 128).index, 131);
    const int16_t flat[257] = {};
    const OperatingPoint none = tableOperatingPoint({ flat, 257, 128 }, 0.1);
    EXPECT_EQ(none.slope, 1.0 / 512.0);
}

TEST(ValveStageTest, RestAtTheOperatingPointAndStayBounded)
{
    const WaveshaperTable t1 = ampCurve(AmpCurve::kT1), t2 = ampCurve(AmpCurve::kT2),
                          t3 = ampCurve(AmpCurve::kT3);
    for (const double fs : kRates) {
        const TubeStageCoefficients tube = designTubeStage(fs, { 2.0f, -0.394f, 86.3922119f, -8.0f }, t1);
        const ShaperStageCoefficients shaper
            = designShaperStage(fs, { 6.68f, -0.768f, 1.0f, 0.367f, 4.98925f }, t2, 0.0);
        const PushPullCoefficients pp
            = designPushPullStage(fs, { 224.9473724f, -0.333f, -0.005928f, 0.41f, 15.0f }, t3);
        double st = 0.0, ss = 0.0;
        PushPullState sp;
        // Silence at the operating point gives exactly 0.
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(tubeStage(0.0, tube, true, st), 0.0);
            ASSERT_EQ(shaperStage(0.0, shaper, ss), 0.0);
        }
        for (const double x : noise(20000, 1.0)) {
            const double a = tubeStage(x, tube, true, st), b = shaperStage(x, shaper, ss),
                         c = pushPullStage(x, pp, sp);
            ASSERT_TRUE(std::fabs(a) <= 1.0 && std::fabs(b) <= 1.0 && std::fabs(c) <= 1.0);
        }
        // The triode inverts: a small positive input pulls the output below rest.
        double s = 0.0;
        EXPECT_LT(tubeStage(0.01, tube, false, s), 0.0);
    }
}

TEST(ToneStackTest, BassAndTrebleLiftTheirBands)
{
    const ToneStackParts lead { 220000, 22000, 670000, 1, 1, 0, 4.23e-10f, 2.29e-8f, 2.2e-8f, 33000, 0, 1,
        32 };
    for (const double fs : { 88200.0, 96000.0 }) {
        const auto gain = [&](double bass, double middle, double treble, double f) {
            const ToneStackCoefficients c
                = toneStackCoefficients(designToneStack(fs, lead, bass, middle, treble), 64.0);
            ToneStackState s;
            return blockGainAt([&](double x) { return toneStack(x, c.k, s); }, f, fs);
        };
        double previous = 0.0;
        for (const double bass : { 0.0, 0.5, 1.0 }) {
            const double g = gain(bass, 0.5, 0.5, 80.0);
            EXPECT_GT(g, previous) << "bass " << bass;
            previous = g;
        }
        previous = 0.0;
        for (const double treble : { 0.0, 0.5, 1.0 }) {
            const double g = gain(0.5, 0.5, treble, 6000.0);
            EXPECT_GT(g, previous) << "treble " << treble;
            previous = g;
        }
    }
}

TEST(CabinetTest, NeutralRecordIsOneSampleOfDelayAtUnityGain)
{
    const CabinetRecord& neutral = cabinetRecords()[0];
    EXPECT_LE(neutral.lowPassFrequency, 0.0f);
    for (const double fs : kRates) {
        CabinetCoefficients c;
        c.allpass = allpassCoefficient(fs, 100.0);
        designCabinet(c, fs, neutral, 2.0);
        DelayLine line;
        line.allocate(fs, maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount));
        CabinetState s;
        double previous = 0.0;
        for (const double x : noise(4000, 0.9)) {
            ASSERT_EQ(cabinetStage(x, c, s, line), previous) << fs;
            advanceDelayLine(line);
            previous = x;
        }
    }
}

TEST(CabinetTest, ReflectionsArriveAfterTheirDelays)
{
    CabinetRecord r = cabinetRecords()[0];
    r.delay1Ms = 10.0f;
    r.delay2Ms = 20.0f;
    r.reflectionGainFactor = 1.0f;
    const double fs = 48000.0;
    CabinetCoefficients c;
    c.allpass = allpassCoefficient(fs, 100.0);
    designCabinet(c, fs, r, 4.0);
    EXPECT_EQ(c.delay1, 480);
    EXPECT_EQ(c.delay2, 960);
    DelayLine line;
    line.allocate(fs, 0.0248);
    CabinetState s;
    std::vector<double> out;
    for (int n = 0; n < 1100; ++n) {
        out.push_back(cabinetStage(n == 0 ? 0.5 : 0.0, c, s, line));
        advanceDelayLine(line);
    }
    EXPECT_EQ(out[1], 0.5);
    for (int n = 2; n <= 480; ++n)
        ASSERT_EQ(out[size_t(n)], 0.0) << n;
    EXPECT_GT(std::fabs(out[481]), 0.0) << "the first reflection, one sample late through the low-pass slot";
}

TEST(CabinetTest, DelayLineSizingAndRecordDelays)
{
    const double longest = maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount);
    EXPECT_NEAR(longest, 0.0248, 1e-9);
    struct Row {
        double fs;
        int32_t size, d1, d2;
    };
    for (const Row& row : { Row { 44100, 2048, 560, 997 }, Row { 48000, 2048, 610, 1085 },
             Row { 88200, 4096, 1120, 1993 }, Row { 96000, 4096, 1219, 2170 } }) {
        DelayLine line;
        line.allocate(row.fs, longest);
        EXPECT_EQ(line.size(), row.size) << row.fs;
        EXPECT_EQ(line.mask, row.size - 1);
        CabinetCoefficients c;
        designCabinet(c, row.fs, cabinetRecords()[1], 2.0);
        EXPECT_EQ(c.delay1, row.d1) << row.fs;
        EXPECT_EQ(c.delay2, row.d2) << row.fs;
        EXPECT_LT(c.delay2, line.size());
    }
    // 1094 samples at 44.1 kHz for the longest delay.
    EXPECT_EQ(int32_t(44100.0 * longest + 0.5), 1094);
    EXPECT_EQ(cabinetRecordIndex(1, 0), 1);
    EXPECT_EQ(cabinetRecordIndex(10, 1), 20);
    EXPECT_EQ(cabinetRecordIndex(0, 1), 0);
    EXPECT_EQ(cabinetRecordIndex(11, 0), 0);
    EXPECT_EQ(cabinetRecordIndex(3, 2), 0);
}

// Three coefficients: a pair glides two at a time, the third alone; each must settle exactly,
// never overshoot, and leave its neighbours' glides as they would be on their own.
TEST(SmootherTest, SettlesExactlyWithoutOvershoot)
{
    SmootherBank<3> bank;
    bank.init(44100.0);
    EXPECT_NEAR(bank.coefficient, 6.4767e-4, 1e-8);
    EXPECT_TRUE(bank.advance()) << "at its targets it is settled";
    EXPECT_EQ(bank.current, (std::array<double, 3> { 0.0, 0.0, 0.0 }));
    const std::array<double, 3> kTargets[] = {
        { 1.0, 0.0, -0.25 }, // one of a pair moving, the lone one too
        { -0.25, -0.25 + 5e-8, -0.25 }, // a move shorter than the minimum step
        { -0.25 + 5e-8, 0.5, 1.0 }, // settled beside moving
    };
    for (const auto& targets : kTargets) {
        const std::array<double, 3> start = bank.current;
        bank.target = targets;
        std::array<int, 3> steps {};
        std::array<double, 3> previous = start;
        for (int sample = 0; !bank.advance(); ++sample) {
            ASSERT_LT(sample, 40000);
            for (size_t i = 0; i < 3; ++i) {
                const double c = bank.current[i];
                // Always toward the target, never past it.
                ASSERT_GE((c - previous[i]) * (targets[i] - start[i]), 0.0) << i;
                ASSERT_GE((targets[i] - c) * (targets[i] - start[i]), 0.0) << i;
                steps[i] += c != targets[i];
                previous[i] = c;
            }
        }
        EXPECT_EQ(bank.current, targets);
        if (targets[0] == 1.0) {
            EXPECT_NEAR(steps[0], 13300, 500);
            EXPECT_EQ(steps[1], 0) << "a settled value does not move";
            EXPECT_NEAR(steps[2], 11100, 500) << "a quarter takes as long in the lone lane";
        }
    }
    // Re-initialising lands on the targets at once.
    bank.target = { 0.6, -0.1, 0.3 };
    bank.init(96000.0);
    EXPECT_EQ(bank.current, bank.target);
}

TEST(DitherTest, StaysTinyNonZeroAndCentred)
{
    Rand15 r;
    int32_t low = 32767, high = 0;
    double sum = 0.0, largest = 0.0;
    for (int i = 0; i < 1 << 20; ++i) {
        const int32_t v = r.next();
        low = std::min(low, v);
        high = std::max(high, v);
        const double d = ditherFromDraw(v);
        ASSERT_NE(d, 0.0);
        largest = std::max(largest, std::fabs(d));
        sum += d;
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    EXPECT_LT(largest, 3.7e-293);
    EXPECT_LT(std::fabs(sum / (1 << 20)), 1e-295);
    EXPECT_EQ(ditherFromDraw(16384), 2.2250738585072014e-297);
    // Two generators with one seed draw the same sequence; each instance owns its own.
    Rand15 a(5), b(5);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.next(), b.next());

    EXPECT_EQ(flushToFloat(1e-39), 0.0f);
    EXPECT_EQ(flushToFloat(-1e-39), 0.0f);
    EXPECT_EQ(flushToFloat(3.6e-293), 0.0f);
    EXPECT_EQ(flushToFloat(1.1754943508222875e-38), 1.1754943508222875e-38f);
    EXPECT_EQ(flushToFloat(-0.5), -0.5f);
}

} // namespace
} // namespace qb::test
