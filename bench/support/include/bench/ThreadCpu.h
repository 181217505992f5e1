// The calling thread's CPU time, for benchmarks that report the cost of one step on a thread
// (a GUI tick) rather than wall time.
#pragma once

#include <ctime>

namespace qb::bench {

// Seconds of CPU the calling thread has used.
inline double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace qb::bench
