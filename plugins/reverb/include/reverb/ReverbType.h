#pragma once
// The reverb program's type: a build constant of each reverb module and the value of
// device address 50.

#include <cstdint>

namespace qb::reverb {

enum class ReverbType : int16_t {
    kHall = 0,
    kRoom = 1,
    kPlate = 2,
};
inline constexpr int32_t kReverbTypeCount = 3;

} // namespace qb::reverb
