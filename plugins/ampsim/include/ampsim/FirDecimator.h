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
    double h[kFirTaps - 2] = {}; // inputs before the current pair, newest first
};

// Copies set type + 10 band + 2 variant of the coefficient bank (type 0 linear phase, 1
// minimum phase); a set outside the bank leaves the coefficients unchanged and answers false.
// [any-thread]
bool loadFirCoefficients(FirDecimator& fir, int32_t type, int32_t band, int32_t variant);

// Filters the pair (b, then the newer a) and answers the clipped output at the base rate.
// [audio-thread, no-alloc]
inline double firDecimate32(double a, double b, FirDecimator& fir)
{
    double y = fir.c[0] * a + fir.c[1] * b;
    for (int32_t j = 2; j < kFirTaps; ++j)
        y += fir.c[j] * fir.h[j - 2];
    for (int32_t j = kFirTaps - 3; j >= 2; --j)
        fir.h[j] = fir.h[j - 2];
    fir.h[0] = a;
    fir.h[1] = b;
    return clip(y);
}

} // namespace qb::ampsim
