#pragma once
// The level scale of the amp's meters: a linear level as a meter position in 34 steps.

namespace qb::ampsim {

// 0 below -63 dB (and for silence, negative levels and NaN), 1 above 0 dB, else the number
// of level thresholds the level (plus 0.0001) reaches, over 34. [any-thread]
float levelToMeterPosition(double level);

} // namespace qb::ampsim
