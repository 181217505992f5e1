/*
 * Copies a filter coefficient set, picked by type, band and variant, into a decimator, or leaves
 * it untouched when none exists.
 */
#include "ampsim/FirDecimator.h"

#include <algorithm>

#include "ampsim/AmpTables.h"

namespace qb::ampsim {

bool loadFirCoefficients(FirDecimator& fir, int32_t type, int32_t band, int32_t variant)
{
    const double* set = firCoefficientSet(type + 10 * band + 2 * variant);
    if (set == nullptr)
        return false;
    std::copy(set, set + kFirTaps, fir.c);
    return true;
}

} // namespace qb::ampsim
