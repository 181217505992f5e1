#pragma once
// A transfer curve sampled over the input range -1..+1 as signed 16-bit values.

#include <cstdint>

namespace qb::ampsim {

// A lookup of an input inside -1..+1 lands within this many entries of the centre.
inline constexpr int32_t kCurveReach = 512;

// Binds static curve data: values[centre] is the output for input 0. The amp curves have
// 257 entries (centre 128); the clean model's gain curve has 1025 (centre 512). Not owning.
struct WaveshaperTable {
    const int16_t* values = nullptr;
    int32_t size = 0;
    int32_t centre = 0;
    // Where the model tables have it: the same curve as doubles (values / 32768), pointing
    // at the centre and reaching kCurveReach + 1 entries to either side, the end entries
    // repeated beyond the curve. A lookup then waits on a load alone, not on a conversion,
    // a scaling and the bounds of the index.
    const double* scaled = nullptr;
};

} // namespace qb::ampsim
