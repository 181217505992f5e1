/*
 * Designs and runs equalizer sections, one peaking and two shelving shapes, and crossfades when a
 * section's coefficients change. A design method writes design_ and marks it pending; process
 * takes it up once an earlier fade has ended and blends the old and new sets, each with its own
 * history. After the fade the block paths use design_ alone, and processSteadyChain runs one or
 * three settled sections together for one channel or two. A set holds three feed-forward terms,
 * then two feedback terms with their sign already turned, so the recursion just adds.
 */
#include "chstrip/ChStripEqFilter.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <type_traits>

namespace qb::chstrip {
namespace {

// 10^(dB/20), with exactly -100 dB as 0.
double linear(double db)
{
    return db == -100.0 ? 0.0 : std::pow(10.0, db / 20.0);
}

// s holds the last two inputs, newest first, then the last two outputs, newest first. Each older
// slot is filled before the newer one is overwritten, or a sample of history would be lost.
double runSet(const BiquadCoefficients& c, std::array<double, 4>& s, double x)
{
    const double y = c[0] * x + c[1] * s[0] + c[2] * s[1] + c[3] * s[2] + c[4] * s[3];
    s[1] = s[0];
    s[0] = x;
    s[3] = s[2];
    s[2] = y;
    return y;
}

// Narrows the Q of high peaking bands, by sample-rate band, where the bilinear transform
// would otherwise widen them.
double compensatedQ(double sampleRate, double frequency, double q)
{
    double limit = 2000.0;
    double o = 0.0;
    const double octaves = std::log2(q);
    if (sampleRate < 48000.0) {
        o = 1.25513 - 0.0301 * octaves - 0.00004817 * frequency;
    } else if (sampleRate < 88200.0) {
        o = 1.25686 - 0.02143 * octaves - 0.00004103 * frequency;
    } else if (sampleRate < 96000.0) {
        limit = 4000.0;
        o = 1.29486 - 0.0317 * octaves - 0.00002462 * frequency;
    } else {
        limit = 4000.0;
        o = 1.21531 - 0.02382 * octaves - 0.00002004 * frequency;
    }
    // The factor applies above the limit and only where it would not raise the Q. At 48000 Hz with
    // q = 1 and a 10000 Hz centre, o = 1.25686 - 0.4103 = 0.84656, so the Q becomes about 0.847;
    // at 1000 Hz it stays 1.
    if (frequency > limit && o <= 1.0) {
        const double narrowed = o * q;
        return narrowed <= 0.1 ? 0.1 : narrowed;
    }
    return q;
}

} // namespace

double BiquadCascade::magnitudeDb(double frequency, double sampleRate) const
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    // The denominator subtracts because the feedback terms are stored ready to be added in runSet.
    // This reads design_, so a change shows here before its crossfade is done.
    const auto h
        = (design_[0] + design_[1] * z1 + design_[2] * z2) / (1.0 - design_[3] * z1 - design_[4] * z2);
    const double power = std::norm(h);
    // Power takes 10 log10, not 20. A zero response has no logarithm and gives -100, the value
    // linear maps back to 0.
    return power > 0.0 ? 10.0 * std::log10(power) : -100.0;
}

// Besides answering, it marks a change as pending, so the design methods call it first and even a
// pass-through result is faded in. When it returns true, design_ already holds the unity set and
// the caller must leave it alone.
bool ChStripEqFilter::isFilterPassThrough(double sampleRate, double frequency)
{
    pending_ = true;
    // Below 44100 Hz, a frequency less than 10 Hz under half the rate, or beyond it, is bypassed:
    // at 32000 Hz, anything above 15990 Hz. Around that point the tangent in the design methods
    // grows without bound and then turns negative.
    if (sampleRate < 44100.0 && frequency > sampleRate / 2.0 - 10.0) {
        design_ = { 1.0, 0.0, 0.0, 0.0, 0.0 };
        return true;
    }
    return false;
}

// The size of the gain sets p and u; its sign decides whether u scales the numerator or the
// denominator, so a boost and a cut of equal size are exact inverses. At 0 dB u is 1, both sides
// coincide and the response is flat.
void ChStripEqFilter::designPeaking(
    double sampleRate, double frequency, double gainDb, double q, double shapeExponent, double referenceLevel)
{
    if (isFilterPassThrough(sampleRate, frequency)) {
        return;
    }
    const double k = std::tan(std::numbers::pi * frequency / sampleRate);
    const double qc = compensatedQ(sampleRate, frequency, q);
    const double g = std::fabs(gainDb);
    // Small gains act broadly, large ones narrowly: the Q applies as given at the reference level.
    const double p = linear(g - referenceLevel);
    // With a shapeExponent of 1 and a gain 6 dB over the reference level, p is about 2, so w is
    // half of 1 / qc and the band gets narrower.
    const double w = 1.0 / (qc * std::pow(p, shapeExponent));
    const double u = linear(g);
    const double a = 1.0 + k * k;
    const double c = k * w;
    const double m = 2.0 * (k * k - 1.0);
    if (gainDb >= 0.0) {
        const double d = a + c;
        design_ = { (a + c * u) / d, m / d, (a - c * u) / d, -m / d, (c - a) / d };
    } else {
        const double v = a + c * u;
        design_ = { (a + c) / v, m / v, (a - c) / v, -m / v, (c * u - a) / v };
    }
}

// A first-order shelf, hence the two zero terms. A boost has gain h at zero frequency and 1 at
// half the sample rate; a cut has 1 / h and 1, the exact inverse of the boost of equal size.
void ChStripEqFilter::designLowShelf(
    double sampleRate, double frequency, double gainDb, double shapeExponent, double referenceLevel)
{
    if (isFilterPassThrough(sampleRate, frequency)) {
        return;
    }
    const double k = std::tan(std::numbers::pi * frequency / sampleRate);
    const double h = linear(std::fabs(gainDb));
    const double r = linear(referenceLevel);
    // The corner moves with the gain; at the reference level t = k h.
    const double t = std::tan(std::atan(k * std::pow(r, shapeExponent))) * std::pow(h, 1.0 - shapeExponent);
    if (gainDb >= 0.0) {
        design_ = { (1.0 + t) * h / (t + h), -(1.0 - t) * h / (t + h), 0.0, (h - t) / (t + h), 0.0 };
    } else {
        const double v = t / h;
        design_ = { (1.0 + v) / (1.0 + t), -(1.0 - v) / (1.0 + t), 0.0, (1.0 - t) / (1.0 + t), 0.0 };
    }
}

// The mirror of designLowShelf: gain 1 at zero frequency and g at half the sample rate. Here g
// keeps the gain's sign, so a cut has g below 1, and the opposite exponents in the two branches
// give the same m for +6 dB and -6 dB, which makes the two cancel.
void ChStripEqFilter::designHighShelf(
    double sampleRate, double frequency, double gainDb, double shapeExponent, double referenceLevel)
{
    if (isFilterPassThrough(sampleRate, frequency)) {
        return;
    }
    const double k = std::tan(std::numbers::pi * frequency / sampleRate);
    const double g = linear(gainDb);
    const double r = linear(referenceLevel);
    const double corner = std::tan(std::atan(k * std::pow(r, -shapeExponent)));
    if (gainDb >= 0.0) {
        const double m = corner * std::pow(g, -(1.0 - shapeExponent));
        const double d = m * g + 1.0;
        design_ = { (1.0 + m) * g / d, -(1.0 - m) * g / d, 0.0, (1.0 - m * g) / d, 0.0 };
    } else {
        const double m = corner * std::pow(g, 1.0 - shapeExponent);
        design_ = { (m + g) / (1.0 + m), (m - g) / (1.0 + m), 0.0, (1.0 - m) / (1.0 + m), 0.0 };
    }
}

// Returns the blend of two sets during a fade and the output of a single set otherwise. A design
// that arrives during a fade waits until counter_ reaches n; if several arrive, the last one wins,
// since each overwrites design_.
double ChStripEqFilter::process(double sampleRate, double x)
{
    const double n = fadeLength(sampleRate);
    // The running set and its history move to the previous slot before they are replaced. The new
    // set starts from an empty history, and its start-up is masked because its weight begins at
    // about 0.0067.
    if (pending_ && counter_ >= n) {
        previous_ = current_;
        current_ = design_;
        previousState_ = state_;
        state_ = {};
        pending_ = false;
        counter_ = 0.0;
        // exp(-10 (counter - n/2) / n), stepped by one factor per sample instead of an
        // exp per sample.
        fadeExp_ = std::exp(5.0);
        fadeStep_ = std::exp(-10.0 / n);
    }
    if (counter_ < n) {
        // Both sets get the same input, so the old one carries on from its own history. current_
        // runs here, not design_, because design_ may already hold a later change.
        const double fresh = runSet(current_, state_, x);
        const double old = runSet(previous_, previousState_, x);
        // The weight follows an S curve: 1 / (1 + e^5), about 0.0067, on the first sample, 0.5 at
        // n / 2 and about 0.993 at the end.
        const double d = 1.0 / (1.0 + fadeExp_);
        fadeExp_ *= fadeStep_;
        counter_ += 1.0;
        return (1.0 - d) * old + d * fresh;
    }
    return runSet(design_, state_, x);
}

void ChStripEqFilter::processBlock(double sampleRate, double* samples, int32_t count)
{
    int32_t i = 0;
    // Through a crossfade (or up to the start of a pending one) sample by sample.
    for (; i < count && !isSteady(sampleRate); ++i)
        samples[i] = process(sampleRate, samples[i]);
    if (i == count)
        return;
    // Steady: the design set alone, its state in registers.
    const BiquadCoefficients c = design_;
    // Read after the loop above, because process may have replaced state_ when it took up a
    // design.
    double s0 = state_[0], s1 = state_[1], s2 = state_[2], s3 = state_[3];
    for (; i < count; ++i) {
        const double x = samples[i];
        const double y = c[0] * x + c[1] * s0 + c[2] * s1 + c[3] * s2 + c[4] * s3;
        s1 = s0;
        s0 = x;
        s3 = s2;
        s2 = y;
        samples[i] = y;
    }
    state_ = { s0, s1, s2, s3 };
}

// The steady sections of a chain run side by side: one lane per channel (a pair of doubles
// for left and right, whose arithmetic is each lane's own, in the same order), every
// section's state in registers, so that each sample's sections overlap the next sample's.

template <class Lane, int Sections> struct SteadyChain {
    struct Set {
        Lane c0, c1, c2, c3, c4;
        Lane s0, s1, s2, s3;
    };
    Set sets[Sections];

    static Lane pick(double l, double r)
    {
        if constexpr (std::is_same_v<Lane, double>)
            return l;
        else
            return Lane { l, r };
    }

    void load(ChStripEqFilter* const* left, ChStripEqFilter* const* right)
    {
        for (int k = 0; k < Sections; ++k) {
            const ChStripEqFilter& l = *left[k];
            const ChStripEqFilter& r = right != nullptr ? *right[k] : l;
            Set& s = sets[k];
            s.c0 = pick(l.design_[0], r.design_[0]);
            s.c1 = pick(l.design_[1], r.design_[1]);
            s.c2 = pick(l.design_[2], r.design_[2]);
            s.c3 = pick(l.design_[3], r.design_[3]);
            s.c4 = pick(l.design_[4], r.design_[4]);
            s.s0 = pick(l.state_[0], r.state_[0]);
            s.s1 = pick(l.state_[1], r.state_[1]);
            s.s2 = pick(l.state_[2], r.state_[2]);
            s.s3 = pick(l.state_[3], r.state_[3]);
        }
    }

    // Just the history goes back, as run leaves the coefficients alone. In a pair, element 0
    // belongs to the left filter and element 1 to the right.
    void store(ChStripEqFilter* const* left, ChStripEqFilter* const* right) const
    {
        for (int k = 0; k < Sections; ++k) {
            const Set& s = sets[k];
            if constexpr (std::is_same_v<Lane, double>) {
                left[k]->state_ = { s.s0, s.s1, s.s2, s.s3 };
            } else {
                left[k]->state_ = { s.s0[0], s.s1[0], s.s2[0], s.s3[0] };
                right[k]->state_ = { s.s0[1], s.s1[1], s.s2[1], s.s3[1] };
            }
        }
    }

    // Each section's output is the next one's input within the same sample, so the order of the
    // pointer arrays is the order of processing. Samples are replaced in place.
    void run(double* leftSamples, double* rightSamples, int32_t count)
    {
        // The sets as locals: the compiler keeps them in registers only when they are not
        // reached through this.
        Set local[Sections];
        for (int k = 0; k < Sections; ++k)
            local[k] = sets[k];
        for (int32_t i = 0; i < count; ++i) {
            Lane x = pick(leftSamples[i], rightSamples != nullptr ? rightSamples[i] : 0.0);
            for (int k = 0; k < Sections; ++k) {
                Set& s = local[k];
                const Lane y = s.c0 * x + s.c1 * s.s0 + s.c2 * s.s1 + s.c3 * s.s2 + s.c4 * s.s3;
                s.s1 = s.s0;
                s.s0 = x;
                s.s3 = s.s2;
                s.s2 = y;
                x = y;
            }
            if constexpr (std::is_same_v<Lane, double>) {
                leftSamples[i] = x;
            } else {
                leftSamples[i] = x[0];
                rightSamples[i] = x[1];
            }
        }
        for (int k = 0; k < Sections; ++k)
            sets[k] = local[k];
    }

    static bool apply(ChStripEqFilter* const* left, ChStripEqFilter* const* right, double* leftSamples,
        double* rightSamples, int32_t count)
    {
        SteadyChain chain;
        chain.load(left, right);
        chain.run(leftSamples, rightSamples, count);
        chain.store(left, right);
        return true;
    }
};

// Returns false before touching a sample or a filter if a section is still fading, the channels'
// designs differ or the count is neither 1 nor 3; the caller must then process the sections
// another way. When right is given, rightSamples must be too, since the pair lane writes to it.
bool ChStripEqFilter::processSteadyChain(ChStripEqFilter* const* left, ChStripEqFilter* const* right,
    int32_t sections, double sampleRate, double* leftSamples, double* rightSamples, int32_t count)
{
    for (int32_t k = 0; k < sections; ++k) {
        if (!left[k]->isSteady(sampleRate))
            return false;
        if (right != nullptr && (!right[k]->isSteady(sampleRate) || right[k]->design_ != left[k]->design_))
            return false;
    }
    const bool pair = right != nullptr;
    switch (sections) {
    case 1:
        return pair ? SteadyChain<DoublePair, 1>::apply(left, right, leftSamples, rightSamples, count)
                    : SteadyChain<double, 1>::apply(left, right, leftSamples, nullptr, count);
    case 3:
        return pair ? SteadyChain<DoublePair, 3>::apply(left, right, leftSamples, rightSamples, count)
                    : SteadyChain<double, 3>::apply(left, right, leftSamples, nullptr, count);
    default:
        return false;
    }
}

} // namespace qb::chstrip
