#pragma once
// Wall time of a call on the steady clock, for checks that a wait lasted its time-out.

#include <chrono>
#include <thread>

template <typename F> long long elapsedMs(F&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Polls condition every millisecond for up to timeoutMs; true once it held.
template <typename F> bool eventually(F&& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
