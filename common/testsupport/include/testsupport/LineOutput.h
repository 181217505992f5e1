// Output of the tests' helper processes: whole lines on stdout, flushed at once so the test
// reading the pipe sees them, from any thread without interleaving.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace qb::test {

inline void sayLine(const std::string& line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace qb::test
