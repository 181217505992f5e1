#pragma once
// Wall time of a call on the steady clock, for checks that a wait lasted its time-out.

#include <chrono>

template <typename F> long long elapsedMs(F&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}
