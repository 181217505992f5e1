/*
 * Turns a level into a meter position from 0 to 1, in steps of 1/34, by counting the thresholds it
 * reaches.
 */
#include "ampsim/AmpMeterScale.h"

#include "data/chstrip_level_thresholds.h"

namespace qb::ampsim {

float levelToMeterPosition(double level)
{
    const double v = level + 0.0001;
    // Negated so that NaN also ends here.
    if (!(v >= data::kChStripLevelThresholds[0]))
        return 0.0f;
    if (v > 0.9999999999)
        return 1.0f;
    int steps = 0;
    for (const double threshold : data::kChStripLevelThresholds)
        steps += v >= threshold ? 1 : 0;
    return float(steps) / 34.0f;
}

} // namespace qb::ampsim
