/*
 * Turns the specifications of valve, shaper and push-pull stages into per-sample coefficients for
 * one sample rate. The tube and shaper designs first find the point their bias picks on the curve
 * and divide the gain by the slope there, while the push-pull design takes its bias directly.
 * Nothing is kept between calls, so a new rate means designing again.
 */
#include "ampsim/AmpBlocks.h"

#include <cmath>

#include "ampsim/Smoother.h"

namespace qb::ampsim {

OperatingPoint tableOperatingPoint(const WaveshaperTable& table, double bias)
{
    // Every model's bias lies well inside the curve; the hold only keeps both neighbours
    // of the index inside the table for any bias.
    const int32_t i
        = std::clamp(table.centre + int32_t(std::round(double(table.centre) * bias)), 1, table.size - 2);
    // Two entries of a curve with centre 128 span 2 / 128 of input, so rise / 32768 over that span
    // is rise / 512. A bias of 0.25 reads around index 160.
    const int32_t rise = int32_t(table.values[i + 1]) - int32_t(table.values[i - 1]);
    // A flat or falling spot counts as a rise of 1, because the callers divide by the slope.
    return { i, rise > 0 ? double(rise) / 512.0 : 1.0 / 512.0 };
}

TubeStageCoefficients designTubeStage(double fs, const TubeStageSpec& spec, const WaveshaperTable& table)
{
    const OperatingPoint op = tableOperatingPoint(table, spec.bias);
    const double g0 = spec.gain;
    TubeStageCoefficients c;
    c.k = matchedOnePole(fs, spec.corner);
    const double d = std::pow(10.0, double(spec.gainDb) / 20.0);
    const double e = 2.0 * d + c.k - d * c.k;
    // At 0 dB d is 1 and e is 2 whatever k is, so f vanishes and g is the plain gain over the
    // slope.
    c.f = (2.0 - e) / (2.0 * d * g0);
    c.g = (2.0 * d * g0 / e) / op.slope / 256.0;
    c.p = double(op.index - table.centre) / 32768.0;
    c.o = table.values[op.index] / 32768.0;
    c.grid = gridCoefficients(c.g, c.p);
    c.table = table;
    return c;
}

ShaperStageCoefficients designShaperStage(
    double fs, const ShaperStageSpec& spec, const WaveshaperTable& table, double reference)
{
    const OperatingPoint op = tableOperatingPoint(table, spec.bias);
    const double b = double(spec.gain) / op.slope;
    ShaperStageCoefficients c;
    c.g = b / 256.0;
    // A positive shiftOn selects a shift computed from the bias's distance to the reference; zero
    // or a negative value is itself the shift, halved.
    c.m = spec.shiftOn > 0.0f ? (double(spec.bias) - reference) * 0.5 / b : double(spec.shiftOn) * 0.5;
    c.q = spec.q;
    c.k = 2.0 * matchedOnePole(fs, spec.corner);
    c.p = double(op.index - table.centre) / 32768.0;
    c.o = table.values[op.index] / 32768.0;
    c.grid = gridCoefficients(c.g, c.p);
    c.table = table;
    return c;
}

PushPullCoefficients designPushPullStage(double fs, const PushPullSpec& spec, const WaveshaperTable& table)
{
    PushPullCoefficients c;
    c.g = double(spec.gain) / 256.0;
    c.m = double(spec.shift) * 0.5;
    c.q = spec.q;
    c.k = 2.0 * matchedOnePole(fs, spec.corner);
    // Equals bias * 128 / 32768, the unit of p in the other stages for a centre of 128, but not
    // rounded to a table entry.
    c.pA = c.pB = double(spec.bias) / 256.0;
    c.gridA = gridCoefficients(c.g, c.pA);
    c.gridB = gridCoefficients(c.g, c.pB);
    c.table = table;
    return c;
}

HighPassIntegratorCoefficients designHighPassIntegrator(double fs, double f, double scale)
{
    const double q = trapezoidOnePole(fs, f);
    // With q = 2t / (1 + t), 1 - q / 2 is 1 / (1 + t), the input gain of a first-order high-pass.
    return { (1.0 - q / 2.0) * scale, q };
}

double smootherCoefficient(double fs, double frequency)
{
    const double pi = 4.0 * std::atan(1.0);
    // The share of the remaining distance a one-pole covers per sample; a frequency of 0 gives 0,
    // no movement.
    return 1.0 - std::exp(-2.0 * pi * frequency / fs);
}

} // namespace qb::ampsim
