#pragma once
// Value scales of the channel strip's parameter steps, shared by the DSP core, the value
// texts and the device (its channel-strip memory uses the same steps). Constant data; any
// thread. A step outside a table's index range reads 0.

#include <cstdint>

namespace qb::chstrip {

// Centre or corner frequency in Hz, steps 0..124 (R40 series, 16 Hz .. 20 kHz).
double frequency(int32_t step);
// Quality, steps 0..60 (0.5 .. 16).
double q(int32_t step);
// Compressor attack in ms, steps 0..283 (0.010 .. 80).
double attack(int32_t step);
// Compressor release in ms, steps 0..300 (6.2 .. 999).
double release(int32_t step);
// Compressor ratio n (n:1), steps 0..120; 3000 stands for infinity.
double ratio(int32_t step);

// dB, 0.1 * step - 18 (steps 0..360 give -18 .. +18).
inline double gain(int32_t step)
{
    return 0.1 * step - 18.0;
}
// dB, -0.2 * step (Drive 0..200 gives 0 .. -40).
inline double driveOffset(int32_t step)
{
    return -0.2 * step;
}
// dB, 0.2 * step - 20.
inline double thresholdOffset(int32_t step)
{
    return 0.2 * step - 20.0;
}
// 0.005 * step (0 .. 1).
inline double makeupAmount(int32_t step)
{
    return 0.005 * step;
}
// 0.01 * step: the shape exponents 0.32 and 0.70 of the EQ sections.
inline double hundredths(int32_t step)
{
    return 0.01 * step;
}

} // namespace qb::chstrip
