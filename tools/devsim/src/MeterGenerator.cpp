/*
 * Produces moving meter readings from the clock and a pseudo-random sequence. Results come in
 * pairs, the current level followed by its held peak. The last time, the noise and the peaks carry
 * over between calls, so the readings depend on the calls before.
 */
#include "devsim/MeterGenerator.h"

#include <algorithm>
#include <cmath>

namespace qb::devsim {
namespace {

constexpr double kTopValue = 8169.0; // 0 dB
constexpr double kUnitsPerDb = 102.4;
constexpr double kPeakFallDbPerSecond = 12.0;
constexpr std::size_t kFirstGainReduction = 8;
constexpr std::size_t kGainReductions = 4;

// For example, -22 dB with a top of 8169 gives 8169 - 2252.8, cut to 5916.
std::int32_t toValue(double db, double top)
{
    return static_cast<std::int32_t>(std::clamp(top + kUnitsPerDb * db, 0.0, 8191.0));
}

} // namespace

std::array<std::int32_t, MeterGenerator::kValues> MeterGenerator::next(std::int64_t ms)
{
    const double t = static_cast<double>(ms) / 1000.0;
    // A clock that steps back counts as no time passed, so peaks never rise through a negative
    // fall.
    const double dt = static_cast<double>(std::max<std::int64_t>(ms - lastMs_, 0)) / 1000.0;
    lastMs_ = ms;
    std::array<std::int32_t, kValues> out {};
    for (std::size_t m = 0; m < kValues / 2; ++m) {
        // A slow swell per meter, each with its own period, plus a little flicker.
        noise_ = noise_ * 1664525u + 1013904223u;
        const double flicker = (static_cast<double>(noise_ >> 8) / 16777216.0 - 0.5) * 3.0;
        const double swell = std::sin(2.0 * M_PI * t / (1.7 + 0.31 * static_cast<double>(m)));
        const bool reduction = m >= kFirstGainReduction && m < kFirstGainReduction + kGainReductions;
        const double db = reduction
            ? -std::max(0.0, 3.0 + 3.0 * swell + flicker * 0.3) // 0..6 dB of reduction
            : std::clamp(-22.0 + 14.0 * swell + flicker, -60.0, -0.5);
        // After 100 ms a held peak has dropped 1.2 dB unless the level is higher. Reductions are
        // negative, so their peak holds the smallest recent one.
        peakDb_[m] = std::max(db, peakDb_[m] - kPeakFallDbPerSecond * dt);
        if (reduction) {
            out[2 * m] = toValue(db, 8190.0);
            out[2 * m + 1] = toValue(peakDb_[m], 8190.0);
        } else {
            out[2 * m] = toValue(db, kTopValue);
            out[2 * m + 1] = toValue(std::max(peakDb_[m], db), kTopValue);
        }
    }
    return out;
}

} // namespace qb::devsim
