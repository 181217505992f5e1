#pragma once
// Frequency responses of designed coefficients, evaluated directly on the unit circle.

#include <complex>
#include <numbers>

#include "ampsim/AmpDesigns.h"

namespace qb::test {

inline std::complex<double> responseAt(const ampsim::BiquadCoefficients& c, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.a1 * z1 - c.a2 * z2);
}

inline double gainAt(const ampsim::BiquadCoefficients& c, double f, double fs)
{
    return std::abs(responseAt(c, f, fs));
}

// (x + y z^-1) / (1 - z z^-1) as a biquad.
inline ampsim::BiquadCoefficients asBiquad(const ampsim::SectionCoefficients& s)
{
    return { s.x, s.y, 0.0, s.z, 0.0 };
}

// The one-pole y = y1 + k (x - y1).
inline double onePoleGainAt(double k, double f, double fs)
{
    return gainAt({ k, 0.0, 0.0, 1.0 - k, 0.0 }, f, fs);
}

} // namespace qb::test
