#pragma once
// A transfer curve sampled over the input range -1..+1 as signed 16-bit values.

#include <cstdint>

namespace qb::ampsim {

// Binds static curve data: values[centre] is the output for input 0. The amp curves have
// 257 entries (centre 128); the clean model's gain curve has 1025 (centre 512). Not owning.
struct WaveshaperTable {
    const int16_t* values = nullptr;
    int32_t size = 0;
    int32_t centre = 0;
    // The same curve as doubles (values / 32768) where the model tables have it: the
    // lookup then waits on a load alone, not on a load, a conversion and a scaling.
    const double* scaled = nullptr;
};

} // namespace qb::ampsim
