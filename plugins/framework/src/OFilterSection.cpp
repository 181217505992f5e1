/*
 * Runs a signal through a cascade of second-order stages followed by an optional first-order
 * stage, and computes the coefficients for that from a frequency in hertz. The design methods go
 * through ensureOrder, which reallocates and zeroes the section when the order differs, and then
 * write five doubles per stage and the b0_, b1_, a1_ trio. processSample combines them with four
 * state doubles per stage, while magnitudeDb evaluates the same coefficients without touching the
 * state. Feedback coefficients are stored with their sign already turned, so processSample adds
 * them. Redesigning at an unchanged order keeps the filter's memory, so settings can move while a
 * signal runs.
 */
#include "framework/OFilterSection.h"

#include <cmath>
#include <complex>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

OFilterSection::OFilterSection()
{
    setOrder(2);
}

void OFilterSection::setOrder(int32_t order)
{
    states_.clear();
    states_.shrink_to_fit();
    coefficients_.clear();
    coefficients_.shrink_to_fit();
    // The orders drop to zero before the allocation, so if it throws the section has no stages and
    // processSample returns its input unchanged.
    order_ = evenOrder_ = odd_ = 0;
    if (order < 0)
        order = 0;
    // Clearing the lowest bit leaves the part built from second-order stages: order 5 gives even
    // 4, hence two stages with ten coefficients and eight states, and odd_ 1.
    const int32_t even = order & ~1;
    if (even != 0) {
        try {
            coefficients_.assign(size_t(even / 2) * 5, 0.0);
            states_.assign(size_t(even / 2) * 4, 0.0);
        } catch (...) {
            states_.clear();
            coefficients_.clear();
            throw;
        }
    }
    order_ = order;
    evenOrder_ = even;
    odd_ = order % 2;
    x1_ = y1_ = 0.0;
}

// Zeroes the coefficients as well as the memory, so a section of order 1 or more outputs zero
// until it is designed again; clearState keeps the design.
void OFilterSection::reset()
{
    std::fill(coefficients_.begin(), coefficients_.end(), 0.0);
    std::fill(states_.begin(), states_.end(), 0.0);
    x1_ = y1_ = b0_ = b1_ = a1_ = 0.0;
}

void OFilterSection::clearState()
{
    std::fill(states_.begin(), states_.end(), 0.0);
    x1_ = y1_ = 0.0;
}

void OFilterSection::ensureOrder(int32_t order)
{
    if (order != order_) {
        setOrder(order);
        reset();
    }
}

void OFilterSection::setFirstOrder(double b0, double b1, double a1)
{
    b0_ = b0;
    b1_ = b1;
    a1_ = a1;
}

// Here a is the damping term already multiplied by k, and b is k squared. Dividing by c scales the
// leading feedback coefficient to 1, and the numerator 1, -2, 1 sums to zero, which blocks a
// constant input. A stage outside the cascade is ignored.
void OFilterSection::designHighpassStage(double a, double b, int32_t stage)
{
    if (stage < 0 || stage >= evenOrder_ / 2)
        return;
    const double c = 1.0 + a + b;
    double* k = &coefficients_[size_t(stage) * 5];
    k[0] = 1.0 / c;
    k[1] = -2.0 / c;
    k[2] = 1.0 / c;
    k[3] = 2.0 * (1.0 - b) / c;
    k[4] = -(1.0 - a + b) / c;
}

void OFilterSection::designButterworthHighpass(int32_t order, double frequency, double sampleRate)
{
    ensureOrder(order);
    // The tangent prewarps the cutoff so that the bilinear transform puts it exactly at frequency.
    // It equals 1 at a quarter of the sample rate and grows without bound towards half of it, so
    // frequency has to stay below that.
    const double k = std::tan(kPi * frequency / sampleRate);
    // The bound is order_ and not the argument, because setOrder turns a negative order into 0.
    for (int32_t i = 0; i < order_ / 2; ++i) {
        // The angle picks one conjugate pole pair per stage. Order 2 gives 3*pi/4 and a damping of
        // 1.414; order 3 gives 2*pi/3 and a damping of 1, with the real pole left to the
        // first-order stage.
        const double theta = (order_ + 1 + 2 * i) * kPi / (2.0 * order_);
        designHighpassStage(-2.0 * std::cos(theta) * k, k * k, i);
    }
    if (odd_)
        setFirstOrder(1.0 / (1.0 + k), -1.0 / (1.0 + k), (1.0 - k) / (1.0 + k));
}

void OFilterSection::designButterworthLowpass(int32_t order, double frequency, double sampleRate)
{
    ensureOrder(order);
    const double k = std::tan(kPi * frequency / sampleRate);
    const double b = k * k;
    for (int32_t i = 0; i < order_ / 2; ++i) {
        const double a = -2.0 * std::cos((2 * i + order_ + 1) * kPi / (2.0 * order_)) * k;
        const double c = 1.0 + a + b;
        double* s = &coefficients_[size_t(i) * 5];
        // For a constant input the numerator sum 4b/c equals 1 - s[3] - s[4], so the passband gain
        // is 1.
        s[0] = b / c;
        s[1] = 2.0 * b / c;
        s[2] = b / c;
        s[3] = 2.0 * (1.0 - b) / c;
        s[4] = -(1.0 - a + b) / c;
    }
    if (odd_)
        setFirstOrder(k / (1.0 + k), k / (1.0 + k), (1.0 - k) / (1.0 + k));
}

void OFilterSection::designLowpass2(double frequency, double q, double sampleRate)
{
    ensureOrder(2);
    const double k = std::tan(kPi * frequency / sampleRate);
    const double k2 = k * k;
    // q divides the damping term and must not be zero. With q = 0.7071 this matches a stage of the
    // second-order Butterworth lowpass.
    const double c = 1.0 + k / q + k2;
    double* s = coefficients_.data();
    s[0] = k2 / c;
    s[1] = 2.0 * k2 / c;
    s[2] = k2 / c;
    s[3] = 2.0 * (1.0 - k2) / c;
    s[4] = -(1.0 - k / q + k2) / c;
}

// Sets y = c * x + (1 - c) * previous y and returns the feedback factor; it decays only for c
// between 0 and 2.
double OFilterSection::setOnePole(double c)
{
    ensureOrder(1);
    setFirstOrder(c, 0.0, 1.0 - c);
    return 1.0 - c;
}

void OFilterSection::designOnePole(double frequency, double sampleRate)
{
    setOnePole(1.0 - std::exp(-2.0 * kPi * frequency / sampleRate));
}

void OFilterSection::designOnePoleLowpass(double frequency, double sampleRate)
{
    ensureOrder(1);
    const double x = 1.0 - std::exp(-2.0 * kPi * frequency / sampleRate);
    setFirstOrder(x, 0.0, 1.0 - x);
}

void OFilterSection::designOnePoleHighpass(double frequency, double sampleRate)
{
    ensureOrder(1);
    const double x = 1.0 - std::exp(-2.0 * kPi * frequency / sampleRate);
    const double c = 1.0 - x / 2.0;
    setFirstOrder(c, -c, c);
}

void OFilterSection::designLowShelf1(double frequency, double gainDb, double sampleRate)
{
    ensureOrder(1);
    const double k = std::tan(kPi * frequency / sampleRate);
    const double g = std::pow(10.0, std::fabs(gainDb) / 20.0);
    // Boost and cut swap numerator and denominator, so -6 dB exactly undoes +6 dB at the same
    // frequency. This is why g is taken from the absolute gain.
    if (gainDb >= 0.0)
        setFirstOrder((1.0 + g * k) / (1.0 + k), -(1.0 - g * k) / (1.0 + k), (1.0 - k) / (1.0 + k));
    else
        setFirstOrder((1.0 + k) / (1.0 + g * k), -(1.0 - k) / (1.0 + g * k), (1.0 - g * k) / (1.0 + g * k));
}

void OFilterSection::designHighShelf1(double frequency, double gainDb, double sampleRate)
{
    ensureOrder(1);
    const double k = std::tan(kPi * frequency / sampleRate);
    const double g = std::pow(10.0, std::fabs(gainDb) / 20.0);
    if (gainDb >= 0.0)
        setFirstOrder(
            g * (1.0 + k) / (1.0 + g * k), -g * (1.0 - k) / (1.0 + g * k), (1.0 - g * k) / (1.0 + g * k));
    else
        setFirstOrder(
            (1.0 + g * k) / (g * (1.0 + k)), -(1.0 - g * k) / (g * (1.0 + k)), (1.0 - k) / (1.0 + k));
}

double OFilterSection::processSample(double x)
{
    double* s = states_.data();
    const double* k = coefficients_.data();
    for (int32_t i = 0; i < evenOrder_ / 2; ++i, s += 4, k += 5) {
        // The states of a stage are its last two inputs and then its last two outputs. They shift
        // oldest first, since writing s[0] before copying it to s[1] would lose a sample; x then
        // carries the result into the next stage.
        const double y = k[0] * x + k[1] * s[0] + k[2] * s[1] + k[3] * s[2] + k[4] * s[3];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        x = y;
    }
    if (odd_) {
        const double y = b0_ * x + b1_ * x1_ + a1_ * y1_;
        x1_ = x;
        y1_ = y;
        x = y;
    }
    return x;
}

double OFilterSection::magnitudeDb(double frequency, double sampleRate) const
{
    using C = std::complex<double>;
    const C zInv = std::polar(1.0, -2.0 * kPi * frequency / sampleRate);
    C h = 1.0;
    const double* k = coefficients_.data();
    for (int32_t i = 0; i < evenOrder_ / 2; ++i, k += 5)
        h *= (k[0] + k[1] * zInv + k[2] * zInv * zInv) / (1.0 - k[3] * zInv - k[4] * zInv * zInv);
    if (odd_)
        h *= (b0_ + b1_ * zInv) / (1.0 - a1_ * zInv);
    // std::norm is the squared magnitude, hence the factor 10 instead of 20. The -100 stands in
    // for a power of zero and is no lower limit: a power of 1e-12 still reads -120.
    const double power = std::norm(h);
    return power > 0.0 ? 10.0 * std::log10(power) : -100.0;
}

const double* OFilterSection::stageCoefficients(int32_t stage) const
{
    if (stage < 0 || stage >= evenOrder_ / 2)
        return nullptr;
    // Points at the five coefficients inside the vector, so it is valid until setOrder reallocates
    // them.
    return &coefficients_[size_t(stage) * 5];
}
