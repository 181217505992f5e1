#pragma once
// ctest runs every benchmark once (QB_BENCH_ONCE set), only to see that it still works: a
// benchmark that fixes its iteration count or its input's size asks for little then.

#include <cstdint>
#include <cstdlib>

namespace qb::bench {

inline bool runOnce()
{
    return std::getenv("QB_BENCH_ONCE") != nullptr;
}

// n iterations, one when run once.
inline std::int64_t iterations(std::int64_t n)
{
    return runOnce() ? 1 : n;
}

// An input of size, a sixty-fourth of it when run once.
template <class T> T inputSize(T size)
{
    return runOnce() ? size / 64 : size;
}

} // namespace qb::bench
