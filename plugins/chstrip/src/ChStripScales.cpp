/*
 * Turns a parameter's integer step into its value by indexing constant tables, one table for each
 * scale. A step below zero or past a table's end reads 0.0, so a caller that divides by the result
 * has to clamp the step first.
 */
#include "chstrip/ChStripScales.h"

#include <iterator>

#include "data/chstrip_attack.h"
#include "data/chstrip_frequency.h"
#include "data/chstrip_q.h"
#include "data/chstrip_ratio.h"
#include "data/chstrip_release.h"

namespace qb::chstrip {
namespace {

template <std::size_t N> double lookUp(const double (&table)[N], int32_t step)
{
    return (step >= 0 && std::size_t(step) < N) ? table[step] : 0.0;
}

} // namespace

double frequency(int32_t step)
{
    return lookUp(data::kChStripFrequency, step);
}
double q(int32_t step)
{
    return lookUp(data::kChStripQ, step);
}
double attack(int32_t step)
{
    return lookUp(data::kChStripAttack, step);
}
double release(int32_t step)
{
    return lookUp(data::kChStripRelease, step);
}
double ratio(int32_t step)
{
    return lookUp(data::kChStripRatio, step);
}

} // namespace qb::chstrip
