// Plausible moving meter values for the simulated device: 20 meters as (level, peak) pairs,
// 13-bit values where 8169 is 0 dB and one dB is 102.4 units. Pairs 0-7 are the console's
// input, DAW and master meters, 8-11 the channel strips' gain reductions (8190 = no reduction),
// 12-15 the strips' output levels and 16-19 the amp's input and output meters.
#pragma once

#include <array>
#include <cstdint>

namespace qb::devsim {

class MeterGenerator {
public:
    static constexpr std::size_t kValues = 40;

    MeterGenerator() { peakDb_.fill(-60.0); }

    // The values at `ms` milliseconds after the meters started; calls come with rising times.
    std::array<std::int32_t, kValues> next(std::int64_t ms);

private:
    std::array<double, kValues / 2> peakDb_ {};
    std::int64_t lastMs_ = 0;
    std::uint32_t noise_ = 0x2545F491u;
};

} // namespace qb::devsim
