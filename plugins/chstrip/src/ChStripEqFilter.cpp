#include "chstrip/ChStripEqFilter.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace qb::chstrip {
namespace {

// 10^(dB/20), with exactly -100 dB as 0.
double linear(double db)
{
    return db == -100.0 ? 0.0 : std::pow(10.0, db / 20.0);
}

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
    const auto h
        = (design_[0] + design_[1] * z1 + design_[2] * z2) / (1.0 - design_[3] * z1 - design_[4] * z2);
    const double power = std::norm(h);
    return power > 0.0 ? 10.0 * std::log10(power) : -100.0;
}

bool ChStripEqFilter::isFilterPassThrough(double sampleRate, double frequency)
{
    pending_ = true;
    if (sampleRate < 44100.0 && frequency > sampleRate / 2.0 - 10.0) {
        design_ = { 1.0, 0.0, 0.0, 0.0, 0.0 };
        return true;
    }
    return false;
}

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

double ChStripEqFilter::process(double sampleRate, double x)
{
    const double n = sampleRate * 10.0 / 1000.0;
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
        const double fresh = runSet(current_, state_, x);
        const double old = runSet(previous_, previousState_, x);
        const double d = 1.0 / (1.0 + fadeExp_);
        fadeExp_ *= fadeStep_;
        counter_ += 1.0;
        return (1.0 - d) * old + d * fresh;
    }
    return runSet(design_, state_, x);
}

} // namespace qb::chstrip
