#pragma once
// The per-sample blocks the amp engines are assembled from: clipped first-order filters,
// the table waveshaper and its three valve stages, and the tone stack.
//
// Signals are doubles with full scale +-1. clip() limits to -1..+1 after almost every
// operation: that is the saturation of the device's fixed-point DSP, part of the sound.
// Each block keeps its state in the caller's record. Run functions: [audio-thread,
// no-alloc]; designs: [any-thread].

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ampsim/AmpDesigns.h"
#include "ampsim/WaveshaperTable.h"

namespace qb::ampsim {

// The valve stages and the tone stack run up to five times per sample; -O2 leaves them out
// of line, and the calls with their spills cost as much as the stages' arithmetic.
#if defined(__GNUC__)
#define QB_AMP_BLOCK [[gnu::always_inline]] inline
#else
#define QB_AMP_BLOCK inline
#endif

inline double clip(double v)
{
    return std::min(std::max(v, -1.0), 1.0);
}

// clip() without a branch, for a signal that crosses the bounds at random and whose result
// no feedback path waits for: a mispredicted bound costs more there than the min and max.
// The same result as clip(), NaN included (maxsd and minsd pass their second operand on).
inline double clipFlat(double v)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(1.0), _mm_max_sd(_mm_set_sd(-1.0), _mm_set_sd(v))));
#else
    return clip(v);
#endif
}

inline double clamp01(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

// Adds the dither d to each filter state after its block ran, so that no state decays
// into subnormals.
template <class... States> inline void addDither(double d, States&... states)
{
    ((states += d), ...);
}

// One-pole low-pass y = clip(s + k (x - s)).
inline double clippedOnePole(double x, double k, double& s)
{
    const double y = clip(s + k * (x - s));
    s = y;
    return y;
}

inline double correctedLowPass(double x, const CorrectedLowPassCoefficients& c, double& s)
{
    const double a = clip(s + c.p1 * (x - s));
    const double y = clip(a + c.q * (s - a));
    s = a;
    return y;
}

// x plus h times the trapezoidal low-pass of x: a shelf of gain 1 + 2h at DC.
inline double shelfStage(double x, const ShelfCoefficients& c, double& s)
{
    const double a = clip(s + c.k * (x - s));
    const double y = clip(x + c.h * (a + s));
    s = a;
    return y;
}

// x minus its trapezoidal low-pass: a first-order high-pass.
inline double dcBlock(double x, double k, double& s)
{
    const double b = clip(s + k * (x - s));
    const double y = clip(x - (b + s) / 2.0);
    s = b;
    return y;
}

// The input high-pass of CRUNCH and CLEAN: an integrator q of the output fed back.
struct HighPassIntegratorCoefficients {
    double k0 = 0.0; // input factor (1 - k1/2) * scale
    double k1 = 0.0; // trapezoidal one-pole of the corner
};
HighPassIntegratorCoefficients designHighPassIntegrator(double fs, double f, double scale);

inline double highPassIntegrator(double x, const HighPassIntegratorCoefficients& c, double& q)
{
    const double y = clip(x * c.k0 - q);
    q = clip(y * c.k1 + q);
    return y;
}

// (x + y z^-1) / (1 - z z^-1) in the runtime form {x, x + y, z - 1}; not clipped.
inline double firstOrderSection(double in, double x, double xPlusY, double zMinus1, double& s)
{
    const double w = in + s * zMinus1;
    const double out = w * x + s * xPlusY;
    s = w + s;
    return out;
}

// The curve at x table steps from its centre, |x| <= kCurveReach (or NaN), linearly
// interpolated.
QB_AMP_BLOCK double curveAt(double x, const WaveshaperTable& t)
{
    // NaN converts to no index at all; its output is NaN all the same.
    if (std::isnan(x))
        return x;
    // The entry at x truncated, and the segment on the side of x: the curve sits on the
    // feedback path of the valve stages, and so the index waits for one conversion only,
    // not for a floor's correction. Both neighbours load at once; the fraction's sign
    // picks one.
    const int32_t whole = int32_t(x);
    const double fraction = x - double(whole);
    double e, below, above;
    if (t.scaled != nullptr) {
        const double* at = t.scaled + whole;
        e = at[0];
        below = at[-1];
        above = at[1];
    } else {
        // Held inside the table, so the end entries stand for the inputs beyond them.
        const int32_t i = t.centre + whole;
        const int32_t last = t.size - 1;
        const auto entry = [&t, last](int32_t at) { return t.values[std::clamp(at, 0, last)] / 32768.0; };
        e = entry(i);
        below = entry(i - 1);
        above = entry(i + 1);
    }
    return fraction < 0.0 ? e + (e - below) * fraction : e + (above - e) * fraction;
}

// The curve at v (clipped), 512 table steps per unit input around the centre: +-1 reads
// the end entries.
QB_AMP_BLOCK double waveshape(double v, const WaveshaperTable& t)
{
    return curveAt(clip(v) * 512.0, t);
}

// The grid of a triode half: input b scaled by 2 g around the bias p, limited as the
// device's accumulator, then a quarter of full scale for the curve lookup. Doubling g, not
// b, gives the same product (either doubling is exact) and leaves one multiply fewer
// between the signal and the curve.
inline double triodeGrid(double b, double g, double p)
{
    return clip((b * (2.0 * g) + p) * 256.0) * 0.25;
}

// The curve at a grid value: already inside +-0.25, so no second clip.
QB_AMP_BLOCK double gridCurve(double grid, const WaveshaperTable& t)
{
    return curveAt(grid * 512.0, t);
}

// gridCurve(triodeGrid(b, g, p), t) in one multiply-add: triodeGrid scales by 256, a quarter
// and 512 after the sum, and scaling by a power of two is exact, so the curve's input is
// 32768 (2 g b + p) limited to +-128 table steps, with gain = 65536 g and bias = 32768 p.
// (Only a subnormal 2 g b rounds apart, and then the bias or the curve's non-zero centre
// entry swallows it alike.) The signal reaches the curve three multiplies sooner, which the
// valve stages' feedback paths wait for.
struct GridCoefficients {
    double gain = 0.0, bias = 0.0;
};
inline GridCoefficients gridCoefficients(double g, double p)
{
    return { (2.0 * g) * 32768.0, p * 32768.0 };
}
QB_AMP_BLOCK double triodeCurve(double b, double gain, double bias, const WaveshaperTable& t)
{
    return curveAt(std::min(std::max(b * gain + bias, -128.0), 128.0), t);
}

struct OperatingPoint {
    int32_t index = 0; // table index of the bias point
    double slope = 0.0; // curve slope there, 1/512 where the curve does not rise
};

// Index centre + round(centre * bias), held to 1..size-2 so that both neighbours exist.
OperatingPoint tableOperatingPoint(const WaveshaperTable& table, double bias);

// Single-ended triode with cathode feedback.
struct TubeStageSpec {
    float gain; // G0
    float bias; // -1..1 of the curve
    float corner; // Hz of the cathode one-pole
    float gainDb; // cathode feedback
};
struct TubeStageCoefficients {
    double g = 0.0, k = 0.0, f = 0.0, p = 0.0, o = 0.0;
    GridCoefficients grid;
    WaveshaperTable table;
};
TubeStageCoefficients designTubeStage(double fs, const TubeStageSpec& spec, const WaveshaperTable& table);

QB_AMP_BLOCK double tubeStage(double x, const TubeStageCoefficients& c, bool halfInput, double& s)
{
    const double a = s;
    // The grid input b = clip(w / 2) times the gain is w limited to +-2 times half the gain,
    // exactly: one multiply fewer on the stage's feedback path.
    const double w = a * c.f + (halfInput ? x / 2.0 : x);
    const double b2 = std::min(std::max(w, -2.0), 2.0);
    const double y = clip(c.o - triodeCurve(b2, c.grid.gain * 0.5, c.grid.bias, c.table));
    s = clip((y - a) * c.k + a);
    return y;
}

// Triode whose bias shifts with grid current.
struct ShaperStageSpec {
    float gain, bias, shiftOn, q, corner;
};
struct ShaperStageCoefficients {
    double g = 0.0, m = 0.0, q = 0.0, k = 0.0, p = 0.0, o = 0.0;
    GridCoefficients grid;
    WaveshaperTable table;
};
ShaperStageCoefficients designShaperStage(
    double fs, const ShaperStageSpec& spec, const WaveshaperTable& table, double reference);

QB_AMP_BLOCK double shaperStage(double x, const ShaperStageCoefficients& c, double& s)
{
    const double b = clip((x - s) / 2.0);
    const double y = clip(c.o - triodeCurve(b, c.grid.gain, c.grid.bias, c.table));
    const double e = clamp01((b + c.m) * c.q);
    s = clip((e + b) * c.k + s);
    return y;
}

// Two triodes in push-pull.
struct PushPullSpec {
    float gain, bias, shift, q, corner;
};
struct PushPullCoefficients {
    double g = 0.0, m = 0.0, q = 0.0, k = 0.0, pB = 0.0, pA = 0.0;
    GridCoefficients gridA, gridB;
    WaveshaperTable table;
};
struct PushPullState {
    double a = 0.0, b = 0.0;
};
PushPullCoefficients designPushPullStage(double fs, const PushPullSpec& spec, const WaveshaperTable& table);

QB_AMP_BLOCK double pushPullStage(double x, const PushPullCoefficients& c, PushPullState& s)
{
    const double a = clip((s.a + x) * -0.5);
    const double yA = triodeCurve(a, c.gridA.gain, c.gridA.bias, c.table);
    const double eA = clamp01((a + c.m) * c.q);
    s.a = clip((eA + a) * c.k + s.a);
    const double b = clip((x - s.b) / 2.0);
    const double yB = triodeCurve(b, c.gridB.gain, c.gridB.bias, c.table);
    const double eB = clamp01((b + c.m) * c.q);
    s.b = clip((eB + b) * c.k + s.b);
    return clip(yA - yB);
}

struct ToneStackState {
    double u1 = 0.0, u2 = 0.0, v = 0.0, w = 0.0;
};

// The passive tone stack as a state-space network with coefficients k0..k9.
QB_AMP_BLOCK double toneStack(double x, const double (&k)[10], ToneStackState& s)
{
    const double g = s.u1 * k[0] + x + s.u2 * k[1];
    const double h = clip((g * k[2] + s.u1 * k[3] + s.u2 * k[4]) * 2.0);
    s.u2 += s.u1;
    s.u1 += g;
    const double m = clip((h - s.v) * k[5] + s.v);
    const double o = clip((x - h) * k[7] + (h - s.v) * k[6]);
    const double x2 = clip(x - o);
    const double r = clip((x2 - s.w) * k[8] + s.w);
    const double t = clip((s.w - x2) * k[9] + o);
    s.v = m;
    s.w = r;
    return t;
}

} // namespace qb::ampsim
