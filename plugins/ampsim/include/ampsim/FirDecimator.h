#pragma once
// The 2x decimator behind the oversampled tone stage: a 32-tap FIR at the doubled rate
// that yields one output per pair of inputs.

#include <cstdint>

#include "ampsim/AmpBlocks.h"

namespace qb::ampsim {

inline constexpr int32_t kFirTaps = 32;
inline constexpr int32_t kFirSetCount = 70;

struct FirDecimator {
    double c[kFirTaps] = {};
    // The last 32 inputs, newest first from position, written twice (at i and i + 32) so
    // that the window never wraps.
    double ring[2 * kFirTaps] = {};
    int32_t position = 0;
};

// Copies set type + 10 band + 2 variant of the coefficient bank (type 0 linear phase, 1
// minimum phase); a set outside the bank leaves the coefficients unchanged and answers false.
// [any-thread]
bool loadFirCoefficients(FirDecimator& fir, int32_t type, int32_t band, int32_t variant);

// Filters the pair (b, then the newer a) and answers the clipped output at the base rate.
// Four partial sums keep the additions from forming one long chain. [audio-thread, no-alloc]
inline double firDecimate32(double a, double b, FirDecimator& fir)
{
    int32_t p = (fir.position - 1) & (kFirTaps - 1);
    fir.ring[p] = fir.ring[p + kFirTaps] = b;
    p = (p - 1) & (kFirTaps - 1);
    fir.ring[p] = fir.ring[p + kFirTaps] = a;
    fir.position = p;
    const double* x = fir.ring + p;
    // The newest pair enters from the arguments, not from the ring: a wide load of two
    // values stored a moment ago cannot take them from the stores and stalls the sample.
    // The sums start from 0 + first product, as a loop from j = 0 would.
    double s[4] = { 0.0 + fir.c[0] * a, 0.0 + fir.c[1] * b, 0.0 + fir.c[2] * x[2], 0.0 + fir.c[3] * x[3] };
    for (int32_t j = 4; j < kFirTaps; j += 4) {
        s[0] += fir.c[j] * x[j];
        s[1] += fir.c[j + 1] * x[j + 1];
        s[2] += fir.c[j + 2] * x[j + 2];
        s[3] += fir.c[j + 3] * x[j + 3];
    }
    return clipFlat((s[0] + s[1]) + (s[2] + s[3]));
}

// The tone stage of LEAD and DRIVE at twice the sample rate (at 48 kHz and below): the tone
// stage runs at the half-sample point (linear between two preamp outputs) and at the sample,
// and the decimator (coefficient set 55) makes one output of the pair.
struct ToneOversampler {
    FirDecimator fir;
    double previous = 0.0; // the last preamp output
    double factor = 1.0; // 2 when oversampling

    // Clears the history and chooses the factor for rate. [main-thread]
    void reset(double rate)
    {
        *this = ToneOversampler();
        factor = rate <= 48000.0 ? 2.0 : 1.0;
        loadFirCoefficients(fir, 1, 5, 2);
    }

    // One sample: preamp() at the base rate, tone(x) once or twice. [audio-thread, no-alloc]
    template <class Preamp, class Tone> double run(double x, Preamp&& preamp, Tone&& tone)
    {
        if (factor != 2.0)
            return tone(preamp(x));
        const double p = preamp(x);
        const double mid = tone((p + previous) / 2.0);
        const double now = tone(p);
        previous = p;
        return firDecimate32(now, mid, fir);
    }
};

} // namespace qb::ampsim
