/*
 * Gives a millisecond tick count, taken from the monotonic clock unless setTickSource has
 * installed another source. One mutex guards function and context, so they are swapped and used as
 * a pair.
 */
#include "framework/vst3/TickCount.h"

#include <ctime>
#include <mutex>

namespace qb::framework::vst3 {

namespace {

uint32_t monotonicTicks()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncated on purpose: callers compare with unsigned 32-bit arithmetic.
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

struct Source {
    std::mutex mutex;
    TickSource source = nullptr;
    void* context = nullptr;
};

Source& source()
{
    // Built on first use, so it is ready even for calls during static initialization.
    static Source s;
    return s;
}

} // namespace

uint32_t tickCount()
{
    Source& s = source();
    std::lock_guard guard(s.mutex);
    // The source runs with the mutex held, so it must not call tickCount or setTickSource.
    return s.source != nullptr ? s.source(s.context) : monotonicTicks();
}

void setTickSource(TickSource source, void* context)
{
    // Qualified because the parameter hides the function of the same name.
    Source& s = qb::framework::vst3::source();
    std::lock_guard guard(s.mutex);
    s.source = source;
    s.context = source != nullptr ? context : nullptr;
}

} // namespace qb::framework::vst3
