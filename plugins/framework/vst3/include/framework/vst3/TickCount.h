#pragma once
// The tick count the controllers time edit gestures with: milliseconds of a monotonic clock,
// wrapping at 2^32 like the platform's. Tests put a clock of their own in its place.

#include <cstdint>

namespace qb::framework::vst3 {

// [any-thread]
uint32_t tickCount();

// Answers the tick count from context.
using TickSource = uint32_t (*)(void* context);
// Replaces the clock of the whole module; null restores the monotonic clock. context must
// outlive the replacement. [main-thread]
void setTickSource(TickSource source, void* context);

} // namespace qb::framework::vst3
