/*
 * Computes digital filter coefficients from corner frequencies, gains in dB and circuit part
 * values, and converts control positions and dB steps to gains. Biquads go through a prewarped
 * corner, then a first-order, second-order or peaking formula, then factor and scale. The circuit
 * networks reduce their parts to poles and zeros and hand these to one shared shelf design. The
 * functions depend on their arguments and constant tables alone, so a change of rate or control
 * means calling them again. Feedback coefficients are stored with the sign with which they are
 * added: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
 */
#include "ampsim/AmpDesigns.h"

#include <algorithm>
#include <cmath>

namespace qb::ampsim {

namespace {

constexpr double kTwoPiF = 2.0 * kPiF;

// The models' corners are set for 44.1 kHz and up; at a low rate some lie at or beyond
// Nyquist, where the prewarp turns negative and the filter unstable. They are held below it.
constexpr double kHighestCorner = 0.45; // of the rate

// Gives 1 at a quarter of the rate and at most about 6.31, the tangent at the 0.45 hold.
double prewarp(double f, double fs)
{
    return std::tan(kPiF * std::min(f, kHighestCorner * fs) / fs);
}

// 10^(j/40), j = 0..39, single precision.
constexpr float kHalfDbSteps[40] = {
    1.0f,
    1.0592536926269531f,
    1.1220184564590454f,
    1.1885021924972534f,
    1.258925437927246f,
    1.3335214853286743f,
    1.4125375747680664f,
    1.4962356090545654f,
    1.5848932266235352f,
    1.6788040399551392f,
    1.778279423713684f,
    1.8836491107940674f,
    1.9952622652053833f,
    2.1134891510009766f,
    2.2387211322784424f,
    2.3713736534118652f,
    2.5118863582611084f,
    2.6607251167297363f,
    2.818382978439331f,
    2.985382556915283f,
    3.1622776985168457f,
    3.34965443611145f,
    3.5481338500976562f,
    3.758373975753784f,
    3.981071710586548f,
    4.216965198516846f,
    4.466835975646973f,
    4.731512546539307f,
    5.011872291564941f,
    5.308844566345215f,
    5.6234130859375f,
    5.9566216468811035f,
    6.309573650360107f,
    6.683439254760742f,
    7.079457759857178f,
    7.498941898345947f,
    7.943282127380371f,
    8.413951873779297f,
    8.912508964538574f,
    9.440608978271484f,
};

// 10^((i - 64)/20) for i = 40..88, single precision.
constexpr float kDbIndexGains[49] = {
    0.06309573352336884f,
    0.07079457491636276f,
    0.07943282276391983f,
    0.08912509679794312f,
    0.10000000149011612f,
    0.11220184713602066f,
    0.1258925348520279f,
    0.1412537544965744f,
    0.15848931670188904f,
    0.17782793939113617f,
    0.19952623546123505f,
    0.223872110247612f,
    0.25118863582611084f,
    0.2818382978439331f,
    0.3162277638912201f,
    0.3548133969306946f,
    0.3981071710586548f,
    0.4466835856437683f,
    0.5011872053146362f,
    0.5623413324356079f,
    0.6309573650360107f,
    0.7079457640647888f,
    0.7943282127380371f,
    0.8912509083747864f,
    1.0f,
    1.1220184564590454f,
    1.258925437927246f,
    1.4125375747680664f,
    1.5848932266235352f,
    1.778279423713684f,
    1.9952622652053833f,
    2.2387211322784424f,
    2.5118863582611084f,
    2.818382978439331f,
    3.1622776985168457f,
    3.5481338500976562f,
    3.981071710586548f,
    4.466835975646973f,
    5.011872291564941f,
    5.6234130859375f,
    6.309573650360107f,
    7.079457759857178f,
    7.943282127380371f,
    8.912508964538574f,
    10.0f,
    11.220184326171875f,
    12.589254379272461f,
    14.125375747680664f,
    15.848932266235352f,
};

// Changes the gain and leaves the poles where they are.
void scaleNumerator(BiquadCoefficients& c, double k)
{
    c.b0 *= k;
    c.b1 *= k;
    c.b2 *= k;
}

// Scales the feedback too, so the result is a filter only once the code running it makes up the
// factor. Constants in parallel and other changes that count on a leading denominator term of 1
// must come before this.
void scaleAll(BiquadCoefficients& c, double k)
{
    scaleNumerator(c, k);
    c.a1 *= k;
    c.a2 *= k;
}

// Adds the constant k in parallel to the filter: k times its own denominator.
void addConstant(BiquadCoefficients& c, double k)
{
    c.b0 += k;
    c.b1 -= k * c.a1;
    c.b2 -= k * c.a2;
}

// First-order designs from the prewarped corner t. Boost and cut of the same size are exact
// inverses within each shelf kind, so +6 dB followed by -6 dB cancels. The cases that set b0 alone
// rely on the other coefficients starting at zero.
BiquadCoefficients firstOrder(int16_t kind, double t, double gainDb)
{
    BiquadCoefficients c;
    const double a = std::pow(10.0, gainDb / 20.0);
    const double aAbs = std::pow(10.0, std::fabs(gainDb) / 20.0);
    switch (kind) {
    case kLowPass:
        c.b0 = c.b1 = t / (1.0 + t);
        c.a1 = (1.0 - t) / (1.0 + t);
        break;
    case kHighPass:
        c.b0 = 1.0 / (1.0 + t);
        c.b1 = -1.0 / (1.0 + t);
        c.a1 = (1.0 - t) / (1.0 + t);
        break;
    // The corner is the lower of the shelf's two: a boost has its pole at t and its zero at t *
    // aAbs, a cut the reverse. The gain is reached at 0 Hz and is 1 at Nyquist.
    case kLowShelf:
        if (gainDb == 0.0) {
            c.b0 = 1.0;
        } else if (gainDb > 0.0) {
            c.b0 = (t * aAbs + 1.0) / (t + 1.0);
            c.b1 = -(1.0 - t * aAbs) / (t + 1.0);
            c.a1 = (1.0 - t) / (t + 1.0);
        } else {
            c.b0 = (t + 1.0) / (t * aAbs + 1.0);
            c.b1 = -(1.0 - t) / (t * aAbs + 1.0);
            c.a1 = (1.0 - t * aAbs) / (t * aAbs + 1.0);
        }
        break;
    // Here the corner is the upper of the two: a boost has its pole at t and its zero at t / a.
    // The gain is reached at Nyquist and is 1 at 0 Hz.
    case kHighShelf:
        if (gainDb == 0.0) {
            c.b0 = 1.0;
        } else if (gainDb > 0.0) {
            c.b0 = (t + a) / (t + 1.0);
            c.b1 = -(a - t) / (t + 1.0);
            c.a1 = (1.0 - t) / (t + 1.0);
        } else {
            c.b0 = (t + 1.0) * a / (t * a + 1.0);
            c.b1 = -(1.0 - t) * a / (t * a + 1.0);
            c.a1 = (1.0 - t * a) / (t * a + 1.0);
        }
        break;
    // Same end gains as kLowShelf, but t is the upper corner: a boost has its zero at t and its
    // pole at t / a.
    case kLowShelfScaled:
        if (gainDb >= 0.0) {
            c.b0 = (1.0 + t) * a / (t + a);
            c.b1 = -(1.0 - t) * a / (t + a);
            c.a1 = (a - t) / (t + a);
        } else {
            c.b0 = (t * a + 1.0) / (t + 1.0);
            c.b1 = -(1.0 - t * a) / (t + 1.0);
            c.a1 = (1.0 - t) / (t + 1.0);
        }
        break;
    // Same end gains as kHighShelf, but t is the lower corner and h the upper. With +20 dB and t =
    // 0.1 the zero lies at 0.1 and the pole at 1. The h / t below needs a corner above 0 Hz.
    case kHighShelfScaled: {
        const double h = t * aAbs;
        if (gainDb >= 0.0) {
            c.b0 = (1.0 + t) * (h / t) / (1.0 + h);
            c.b1 = -(1.0 - t) * (h / t) / (1.0 + h);
            c.a1 = (1.0 - h) / (1.0 + h);
        } else {
            c.b0 = (1.0 + h) * (t / h) / (1.0 + t);
            c.b1 = -(t / h) * (1.0 - h) / (1.0 + t);
            c.a1 = (1.0 - t) / (1.0 + t);
        }
        break;
    }
    // An unknown kind passes the signal unchanged.
    default:
        c.b0 = 1.0;
        break;
    }
    return c;
}

// The gain is 1 at 0 Hz and at Nyquist and num / den at the centre, which is a for a boost and 1 /
// a for a cut. q must not be zero.
BiquadCoefficients peaking(double t, double q, double gainDb)
{
    const double a = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double tq = t / q;
    const double h = a * tq;
    const double s = t * t;
    // A cut exchanges the numerator and denominator bandwidth terms.
    const double num = gainDb >= 0.0 ? h : tq;
    const double den = gainDb >= 0.0 ? tq : h;
    const double w = 1.0 + den + s;
    BiquadCoefficients c;
    c.b0 = (1.0 + num + s) / w;
    c.b1 = -2.0 * (1.0 - s) / w;
    c.b2 = (1.0 - num + s) / w;
    c.a1 = 2.0 * (1.0 - s) / w;
    c.a2 = -(1.0 - den + s) / w;
    return c;
}

// Second-order counterparts of firstOrder, with the same placing of the shelf corners relative to
// t. In the shelves the two corners lie a factor sqrt(g) apart, and q, which must not be zero,
// shapes both.
BiquadCoefficients secondOrder(int16_t kind, double t, double q, double gainDb)
{
    BiquadCoefficients c;
    const double absG = std::fabs(gainDb);
    const double g = std::pow(10.0, absG / 20.0);
    switch (kind) {
    case kLowPass:
    case kHighPass: {
        const double t2 = t * t;
        const double w = 1.0 + t / q + t2;
        if (kind == kLowPass) {
            c.b0 = c.b2 = t2 / w;
            c.b1 = 2.0 * t2 / w;
        } else {
            c.b0 = c.b2 = 1.0 / w;
            c.b1 = -2.0 / w;
        }
        c.a1 = 2.0 * (1.0 - t2) / w;
        c.a2 = -(1.0 - t / q + t2) / w;
        break;
    }
    case kLowShelf:
    case kLowShelfScaled: {
        const double e = kind == kLowShelf ? 1.0 : 0.0;
        // o is the lower corner: t itself for kLowShelf, t / sqrt(g) for the scaled kind, whose
        // upper corner is then t. At g = 4 that is t / 2.
        double o = t * std::pow(10.0, (e - 1.0) * absG / 40.0);
        double u, v, s;
        if (gainDb >= 0.0) {
            u = std::sqrt(g) * o;
            v = g * o * o;
            s = o * o;
        } else {
            u = o;
            v = o * o;
            s = g * o * o;
            // Must follow u, v and s, which use the lower corner; from here o is the denominator's
            // term.
            o = std::sqrt(g) * o;
        }
        const double w = 1.0 + o / q + s;
        c.b0 = (1.0 + u / q + v) / w;
        c.b1 = -2.0 * (1.0 - v) / w;
        c.b2 = (1.0 - u / q + v) / w;
        c.a1 = 2.0 * (1.0 - s) / w;
        c.a2 = -(1.0 - o / q + s) / w;
        break;
    }
    case kHighShelf:
    case kHighShelfScaled: {
        const double e = kind == kHighShelf ? 1.0 : 0.0;
        // o is the upper corner: t for kHighShelf, t * sqrt(g) for the scaled kind, which leaves
        // its lower corner at t.
        const double o = t * std::pow(10.0, (1.0 - e) * absG / 40.0);
        double u, p, v, num;
        if (gainDb >= 0.0) {
            u = std::sqrt(g) * o;
            p = o;
            v = 1.0;
            num = g;
        } else {
            p = std::sqrt(g) * o;
            u = o;
            v = g;
            num = 1.0;
        }
        const double qq = o * o;
        const double w = p / q + v + qq;
        c.b0 = (u / q + num + qq) / w;
        c.b1 = -2.0 * (num - qq) / w;
        c.b2 = (num - u / q + qq) / w;
        c.a1 = 2.0 * (v - qq) / w;
        c.a2 = -(v - p / q + qq) / w;
        break;
    }
    default:
        c.b0 = 1.0;
        break;
    }
    return c;
}

// (b1 + b1' z^-1 ...) over (1 - a1 z^-1)(1 - a1' z^-1): two first-order designs summed.
BiquadCoefficients parallelFirstOrder(const BiquadCoefficients& p, const BiquadCoefficients& q)
{
    BiquadCoefficients c;
    // The b2 and a2 of both inputs are ignored here, so they must be first-order designs.
    c.b0 = p.b0 + q.b0;
    c.b1 = p.b1 - p.b0 * q.a1 + q.b1 - q.b0 * p.a1;
    c.b2 = -p.b1 * q.a1 - q.b1 * p.a1;
    c.a1 = p.a1 + q.a1;
    c.a2 = -p.a1 * q.a1;
    return c;
}

// Multiplies the two transfer functions, so the order of p and q does not matter. Like the
// parallel form it reads b0, b1 and a1 alone.
BiquadCoefficients cascadeFirstOrder(const BiquadCoefficients& p, const BiquadCoefficients& q)
{
    BiquadCoefficients c;
    c.b0 = p.b0 * q.b0;
    c.b1 = p.b0 * q.b1 + p.b1 * q.b0;
    c.b2 = p.b1 * q.b1;
    c.a1 = p.a1 + q.a1;
    c.a2 = -p.a1 * q.a1;
    return c;
}

} // namespace

// Peaking is tested first and is second order whatever the secondOrder flag says. The corner is
// prewarped with the rate cut to whole Hz, except for the second-order shelves, which take fs as
// it is. The factor scales the numerator alone.
BiquadCoefficients designBiquad(double fs, const BiquadSpec& spec)
{
    const double fsInt = std::trunc(fs);
    BiquadCoefficients c;
    if (spec.kind == kPeaking) {
        c = peaking(prewarp(spec.frequency, fsInt), spec.q, spec.gainDb);
    } else if (spec.secondOrder == 0) {
        c = firstOrder(spec.kind, prewarp(spec.frequency, fsInt), spec.gainDb);
    } else {
        const bool truncated = spec.kind == kLowPass || spec.kind == kHighPass;
        const double t = prewarp(spec.frequency, truncated ? fsInt : fs);
        c = secondOrder(spec.kind, t, spec.q, spec.gainDb);
    }
    scaleNumerator(c, spec.factor);
    return c;
}

// Numbers 1..6 are the first-order kinds and 7..12 the same kinds in second order, so 4 and 10 are
// both high shelves; 13 is peaking. Numbers without a case become low-passes, first order up to 6
// and second order above. The result is scaled by 2^-shift, feedback included.
BiquadCoefficients designBiquadByNumber(
    int32_t number, double fs, double f, double gainDb, double q, double factor, int32_t shift)
{
    BiquadSpec spec;
    switch (number) {
    case 2:
    case 8:
        spec.kind = kHighPass;
        break;
    case 3:
    case 9:
        spec.kind = kLowShelf;
        break;
    case 4:
    case 10:
        spec.kind = kHighShelf;
        break;
    case 5:
    case 11:
        spec.kind = kLowShelfScaled;
        break;
    case 6:
    case 12:
        spec.kind = kHighShelfScaled;
        break;
    case 13:
        spec.kind = kPeaking;
        break;
    default:
        spec.kind = kLowPass;
        break;
    }
    spec.secondOrder = number > 6 ? 1 : 0;
    spec.frequency = f;
    spec.gainDb = gainDb;
    spec.q = q;
    spec.factor = factor;
    BiquadCoefficients c = designBiquad(fs, spec);
    scaleAll(c, std::ldexp(1.0, -shift));
    return c;
}

// Builds either one second-order filter, with an optional parallel path, or two first-order
// filters joined in parallel or in cascade. Parallel parts are added while the denominator still
// starts with 1; the scaling comes after.
BiquadCoefficients designSection(double fs, const SectionSpec& spec, double gain, int32_t shift)
{
    BiquadCoefficients c;
    if (spec.kind == kPeaking || spec.mode == 1) {
        c = designBiquad(fs, { spec.kind, 1, spec.frequency, spec.gainDb, spec.q, spec.factor });
        if (spec.combine != 0) {
            if (spec.secondKind == 0) {
                // factor2 is a linear gain of the dry path and is independent of spec.factor,
                // which has already been applied.
                addConstant(c, spec.factor2);
            } else if (spec.kind == kLowPass && spec.secondKind == kHighPass) {
                // Low-pass and high-pass share the denominator; their numerators add.
                const BiquadCoefficients hp
                    = designBiquad(fs, { kHighPass, 1, spec.frequency, spec.gainDb, spec.q, spec.factor2 });
                c.b0 += hp.b0;
                c.b1 += hp.b1;
                c.b2 += hp.b2;
                // gainDb2 acts here as a linear gain, without conversion from dB.
                addConstant(c, spec.gainDb2);
            }
        }
    } else {
        const BiquadCoefficients first
            = designBiquad(fs, { spec.kind, 0, spec.frequency, spec.gainDb, 1.0, spec.factor });
        const BiquadCoefficients second
            = designBiquad(fs, { spec.secondKind, 0, spec.frequency2, spec.gainDb2, 1.0, spec.factor2 });
        c = spec.combine != 0 ? parallelFirstOrder(first, second) : cascadeFirstOrder(first, second);
    }
    scaleAll(c, std::ldexp(1.0, -shift));
    // Touches the numerator alone: with shift 2 and gain 2 the b terms are halved while the a
    // terms are quartered.
    scaleNumerator(c, gain);
    return c;
}

// The one-pole coefficient that keeps, at another rate, the response the filter has at 44100 Hz.
// It solves for the coefficient whose magnitude at fm equals the one at 44100 Hz. A corner of 1000
// Hz gives 0.1328 at 44100 Hz and about 0.0634 at 96000 Hz.
double matchedOnePole(double fs, double f)
{
    // A corner at or below 0 Hz (or NaN) is no filter at all.
    if (!(f > 0.0))
        return 0.0;
    const double r = 1.0 - std::exp(-kTwoPiF * f / 44100.0);
    if (std::round(fs) == 44100.0)
        return r;
    // The matching frequency stays at or below a quarter of 44100 Hz and below Nyquist of the new
    // rate, even when the corner is higher.
    const double fm = std::min({ f, 11025.0, kHighestCorner * fs });
    // The squared magnitude at fm of y += r * (x - y) running at 44100 Hz.
    const double m2 = r * r / (2.0 * (1.0 - r) * (1.0 - std::cos(kTwoPiF * fm / 44100.0)) + r * r);
    const double c = std::cos(kTwoPiF * fm / fs);
    const double h = 2.0 * (c - 1.0);
    const double l = 1.0 - 1.0 / m2;
    // l is negative, since m2 is below 1, so this root is the positive one.
    return (-h - std::sqrt(h * h - 4.0 * l * (2.0 - 2.0 * c))) / (2.0 * l);
}

// Falls from 1 at 0 Hz through 0 at a quarter of the rate to about -0.73 at the corner hold.
double allpassCoefficient(double fs, double f)
{
    const double t = prewarp(f, fs);
    return (1.0 - t) / (1.0 + t);
}

double trapezoidOnePole(double fs, double f)
{
    const double t = prewarp(f, fs);
    // Equals 1 - allpassCoefficient, and thanks to the corner hold stays below 2, at about 1.73.
    return 2.0 * t / (1.0 + t);
}

// A one-pole low-pass with its pole at exp(-omega / fs) and a zero that corrects the top of the
// band. omega is in radians per second and must be above 0, as 1 - p is a divisor. The gain at 0
// Hz is exactly the gain argument.
SectionCoefficients designOnePoleWithZero(double fs, double omega, double gain)
{
    const double p = std::exp(-omega / fs);
    const double f = 0.85 * kPiF * fs;
    // The analogue filter's magnitude at 0.85 of Nyquist; q is chosen so that the digital one has
    // this value at Nyquist.
    const double e = std::sqrt(omega * omega / (omega * omega + f * f));
    const double q = (p + 1.0) * (e / 2.0) / (1.0 - p);
    return { (1.0 - p) * (q + 0.5) * gain, (1.0 - p) * (0.5 - q) * gain, p };
}

CorrectedLowPassCoefficients designCorrectedLowPass(double fs, double f)
{
    const SectionCoefficients s = designOnePoleWithZero(fs, kTwoPiF * f, 1.0);
    const double p1 = 1.0 - s.z;
    // Splits the section into its pole part and the zero's weight relative to it, so s.x is not
    // needed: it is p1 - s.y.
    return { p1, s.y / p1 };
}

ShelfCoefficients designFirstOrderShelf(double fs, double f, double gainDb, int32_t variant)
{
    const double a = std::pow(10.0, gainDb / 20.0);
    double t = prewarp(f, fs);
    // A boost moves the corner down by the gain, after prewarp has applied its hold.
    if (gainDb >= 0.0)
        t /= a;
    ShelfCoefficients c;
    c.k = 2.0 * t / (1.0 + t);
    // At about +6 dB a is 2, so h is 0.5 for variant 0 and 0.25 for variant 1; other variants get
    // no shelf gain.
    c.h = variant == 0 ? (a - 1.0) * 0.5 : variant == 1 ? (a - 1.0) * 0.25 : 0.0;
    return c;
}

// Models gain * (s + omega * ratio) / (s + omega): pole at omega, zero at omega * ratio,
// low-frequency gain gain * ratio, and about gain at the top. With gain 1 and ratio 0.5 low
// frequencies are halved. The ratio must not be zero.
SectionCoefficients designShelfFromCorners(double fs, double omega, double ratio, double gain)
{
    const double e = 1.0 / ratio;
    const double f = kPiF * fs * (e > 1.0 ? 0.85 : 0.9);
    double g = e;
    // For a ratio below 1 the inverse filter is designed, which keeps g at or below 1; the return
    // swaps numerator and denominator back.
    if (e > 1.0) {
        omega /= e;
        g = 1.0 / e;
    }
    const double d = gain * ratio;
    // The analogue magnitude at f, which becomes the digital magnitude at Nyquist relative to the
    // low-frequency gain.
    double h = std::sqrt((g * g * f * f + omega * omega) / (f * f + omega * omega));
    double l = omega * 0.5 / fs;
    h = (h - 1.0) / (1.0 + l);
    const double m = h + 1.0;
    l = (1.0 - l) / (1.0 + l);
    h = -l - h;
    if (e > 1.0)
        return { d / m, -l * d / m, -h / m };
    return { m * d, h * d, l };
}

// Reduces the network to one pole o, one zero and a high-frequency gain. The pot enters through b:
// at p = 0 the terms h and m vanish, bb equals l and the high-frequency gain is 1. The gain at 0
// Hz does not depend on the pot. r0, r1, r2 and c must not be zero, or bb can vanish.
SectionCoefficients designRcNetwork(double fs, const RcNetworkParts& parts, double p)
{
    const double r0 = parts.r0, r1 = parts.r1, r2 = parts.r2, c = parts.c, r3 = parts.r3;
    const double b = double(parts.pot) * p;
    const double h = b * r1 * c * r0;
    const double l = r2 * r1 * c * r0;
    const double m = r2 * r0 * b * c;
    const double bb = r3 * r0 * b * c * r1 + h + l + b * r2 * c * r1 + m;
    const double o = (r3 * r0 * r1 + r1 * r0 + r2 * r1 + r2 * r0) / bb;
    return designShelfFromCorners(fs, o, ((r1 * r0 + r2 * r0) / (l + m + h)) / o, (l + m + h) / bb);
}

PresenceCoefficients designPresenceNetwork(double fs, const PresenceNetworkParts& parts, double p)
{
    const SectionCoefficients rc = designRcNetwork(fs, parts.rc, p);
    const double b0 = rc.x, b1 = rc.y, a1 = rc.z;
    // d + 1 is the first-sample gain b0 over the gain at 0 Hz. A flat network gives d = 0, so y is
    // 0 and the corner stays at f0; twice the gain gives d = 1 and a corner of 2 * f0.
    const double d = -(a1 * b0 + b1) / (b1 + b0);
    PresenceCoefficients c;
    c.x = b0;
    c.z = (b1 + b0) / b0;
    c.y = double(parts.b) * d / double(parts.a);
    c.w = 2.0 * matchedOnePole(fs, double(parts.f0) * (d + 1.0));
    return c;
}

// Solves a two-pole, two-zero pot network and splits it into two shelf sections whose
// high-frequency gains multiply to c.
GainNetworkCoefficients designGainNetwork(double fs, const GainNetworkParts& parts, double p)
{
    const double r0 = parts.r0, r1 = parts.r1, c0 = parts.c0, pot = parts.pot, c1 = parts.c1, r2 = parts.r2;
    // Keeps both parts of the pot above zero, since each ends up in a divisor.
    const double g = std::clamp(p, 1e-6, 0.999);
    double m = pot * g;
    if (r2 > 0.0)
        m = r2 * m / (r2 + m);
    const double t = (1.0 - g) * pot;
    double w = c1 * c0 * r1 * t;
    const double a = (m + r0) * w;
    double b = ((t * r1 + t * r0 + m * t) * c1 + (t + r0 + m) * (c0 * r1)) / a;
    // The discriminants stay positive over the pot range of every model's parts; the
    // clamp only keeps rounding from turning a double root into NaN.
    const double u = std::sqrt(std::max(0.0, b * b - 4.0 * (r1 + r0 + t + m) / a));
    // Must come after a and b, which use w without m; the lines below need the product.
    w *= m;
    // Here w / a is m / (m + r0), the divider's high-frequency gain. Below 1e-6 it is set to 0, so
    // a closed pot silences the first section although g is held above zero.
    const double c = p < 1e-6 ? 0.0 : w / a;
    const double d = (t * c1 + c0 * r1) * m / w;
    const double e = (b - u) / 2.0;
    // The two poles add up to b, so what remains after taking the lower one is the upper pole.
    b -= e;
    const double f = (d - std::sqrt(std::max(0.0, d * d - 4.0 * m / w))) / 2.0;
    const double gg = (d - f) / b;
    // h * gg is the second section's low-frequency gain, aimed at 0.0009 or less. Raising h to c
    // afterwards keeps the first section's gain c / h at or below 1.
    double h = std::min(0.0009 / gg, 1.0);
    if (h < c)
        h = c;
    return { designShelfFromCorners(fs, e, f / e, c / h), designShelfFromCorners(fs, b, gg, h) };
}

// Turns pot positions into resistances and then into the coefficients of a third-order network.
// Treble affects kTreble alone; bass and middle enter through d and e.
ToneStackDesign designToneStack(
    double fs, const ToneStackParts& parts, double bass, double middle, double treble)
{
    const double r1 = parts.r1, r2 = parts.r2, r3 = parts.r3, r4 = parts.r4, r5 = parts.r5;
    const double c1 = parts.c1, c2 = parts.c2, c3 = parts.c3;
    const double c = potTaper(treble, parts.taper1) * r1;
    double d, e;
    if (parts.mode == 1) {
        d = potTaper(middle, parts.taper2) * r2;
        // The part of r2 that middle leaves over lies in series with the bass pot.
        e = potTaper(bass, parts.taper3) * r3 + (r2 - d);
    } else if (parts.mode == 2) {
        e = potTaper(bass, parts.taper3) * r3;
        // Middle is unused here: d is r2 in parallel with the rest of the bass pot, so bass 0
        // gives r2 * r3 / (r2 + r3).
        d = r2 * (r3 - e) / (r2 + r3 - e);
    } else {
        d = potTaper(middle, parts.taper2) * r2;
        e = potTaper(bass, parts.taper3) * r3;
    }
    const double g = r5 + r4;
    ToneStackDesign out;
    // Bass 0 can make e zero, which would divide by zero; o and r then keep their initial values.
    if (e != 0.0) {
        out.o = 1.0 - std::exp(-1.0 / (c2 * e * fs));
        out.r = 1.0 - out.o / 2.0;
    }
    const double t = g + d;
    const double u = 1.0 / (c3 * fs);
    const double v = 1.0 / (c2 * fs);
    const double w = u * v + u * e;
    const double a = (u + v + e) * t + w;
    const double scale = parts.scale;
    out.e = scale * w / a;
    out.d = -scale * u * e / a;
    out.c = ((u + v + 2.0 * e) * t + u * e) / a;
    out.b = -t * e / a;
    out.dOverT = d / t;
    const double gc = std::exp(-1.0 / (r1 * c1 * fs));
    out.oneMinusGc = 1.0 - gc;
    out.kTreble = -(1.0 - (1.0 - gc) / 2.0) * (c / r1) * (r4 / g);
    return out;
}

ToneStackCoefficients toneStackCoefficients(const ToneStackDesign& s, double divisor)
{
    // The divisor lowers the signal gain terms k[2] to k[4]; the recursion terms are not affected.
    const double e = s.e / divisor;
    const double d = s.d / divisor;
    ToneStackCoefficients k;
    k.k[0] = s.c - 2.0;
    k.k[1] = s.b + s.c - 1.0;
    k.k[2] = e;
    k.k[3] = 2.0 * e + d;
    k.k[4] = d + e;
    k.k[5] = s.o;
    k.k[6] = s.r;
    k.k[7] = s.dOverT;
    // Depends on the parts and the rate, not on bass, middle or treble.
    k.k[8] = s.oneMinusGc;
    k.k[9] = s.kTreble;
    return k;
}

// Each polynomial maps 0 to 0 and 1 to 1 and differs in between: at 0.5 curve 0 gives about 0.162,
// curve 2 about 0.842 and an unlisted curve 0.5. Results outside 0..1 are held to that range.
double potTaper(double x, int32_t curve)
{
    double y;
    switch (curve) {
    case 0:
        y = ((0.717 * x + 0.275) * x + 0.008) * x;
        break;
    case 2:
        y = ((1.101 * x - 3.02) * x + 2.919) * x;
        break;
    case 3:
        y = ((0.769 * x - 0.103) * x + 0.334) * x;
        break;
    case 4:
        y = ((((1.765572767446429 * x - 1.437157575563901) * x + 0.6490665867472103) * x
                 - 0.001302530130882662)
                    * x
                + 0.02382075150193416)
            * x;
        break;
    default:
        y = x;
        break;
    }
    // NaN lands on 0 with the lower bound.
    if (!(y > 0.0))
        return 0.0;
    return y > 1.0 ? 1.0 : y;
}

double dbStepGain(int16_t i)
{
    // Floor division keeps the table index in 0..39 for negative steps.
    int32_t decades = i / 40;
    int32_t step = i % 40;
    if (step < 0) {
        step += 40;
        --decades;
    }
    return double(kHalfDbSteps[step]) * std::pow(10.0, decades);
}

// Index 64 is 0 dB, and shift lowers full scale to leave room for gains above it: index 64 with
// shift 2 gives 8192, index 88 with shift 4 gives 32458. Results are held at 32767, which index 64
// with shift 0 already reaches.
int32_t dbIndexQ15(int32_t i, int32_t shift)
{
    const float g = kDbIndexGains[std::clamp(i, 40, 88) - 40];
    const int32_t full = 32768 >> std::clamp(shift, 0, 15);
    const double v = std::trunc(double(full) * double(g));
    return v > 32767.0 ? 32767 : int32_t(v);
}

} // namespace qb::ampsim
