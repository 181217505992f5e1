#pragma once
// The dither source of the amp engines: a 15-bit generator owned by each engine instance,
// so the audio thread shares no state and takes no lock to draw it.

#include <cmath>
#include <cstdint>

namespace qb::ampsim {

// Linear congruential generator with outputs 0..32767. Not thread-safe; one per engine.
class Rand15 {
public:
    explicit Rand15(uint32_t seed = 1)
        : state_(seed)
    {
    }
    void seed(uint32_t seed) { state_ = seed; }
    // [audio-thread, no-alloc]
    int32_t next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return int32_t((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

// The tiny non-zero offset added to filter states so that they never decay into
// subnormals: (r - 16384, never 0) * 2.2250738585072014e-297, |d| < 3.65e-293.
inline double ditherFromDraw(int32_t r)
{
    return double(r - 16384 + (r == 16384 ? 1 : 0)) * 2.2250738585072014e-297;
}

// Engine outputs below the smallest normal float are written as 0. One test of the
// magnitude: a test of each bound would branch on the output's sign, which noise makes
// unpredictable.
inline float flushToFloat(double y)
{
    return std::fabs(y) < 1.1754943508222875e-38 ? 0.0f : float(y);
}

} // namespace qb::ampsim
