// The device's monitor mixes.
#pragma once

namespace qb::app {

// One mix (output index 0). Mix-dependent parameters are the mix-1 kind plus the output index,
// so an index at or above this names other parameters.
inline constexpr int kMixCount = 1;

} // namespace qb::app
