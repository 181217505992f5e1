// A fixed workload timed beside a reading: on a shared machine whose speed drifts from one
// minute to the next, a reading taken while the kernel ran slow was taken in a slow phase.
// The same work as the peer set's block host times (six cascaded biquads and four feedback
// delay lines over 65536 single-precision samples), so that its figures and ours compare.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace qb::bench {

// Seconds of one pass of the kernel, the best of five.
inline double referenceKernelSeconds()
{
    constexpr int kFrames = 65536;
    constexpr int kLine = 4096;
    static const std::vector<float> input = [] {
        std::vector<float> x(kFrames);
        uint32_t r = 12345u;
        for (float& v : x) {
            r = r * 1664525u + 1013904223u;
            v = (float(r >> 8) / 16777216.0f - 0.5f) * 0.5f;
        }
        return x;
    }();
    // A 1 kHz peak of 3 dB at 48 kHz; the coefficients are the workload, not a design.
    const float b0 = 1.0204f, b1 = -1.9146f, b2 = 0.8992f;
    const float a1 = -1.9146f, a2 = 0.9196f;
    constexpr int kLengths[4] = { 1031, 1327, 1523, 1871 };
    static std::array<std::array<float, kLine>, 4> lines;
    double best = 1e9;
    for (int pass = 0; pass < 5; ++pass) {
        for (auto& line : lines)
            line.fill(0.0f);
        float z1[6] = {}, z2[6] = {}, sum = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            float v = input[size_t(i)];
            for (int k = 0; k < 6; ++k) {
                const float y = b0 * v + z1[k];
                z1[k] = b1 * v - a1 * y + z2[k];
                z2[k] = b2 * v - a2 * y;
                v = y;
            }
            float taps = 0.0f;
            for (int j = 0; j < 4; ++j)
                taps += lines[size_t(j)][size_t((i - kLengths[j]) & (kLine - 1))];
            for (int j = 0; j < 4; ++j) {
                float& cell = lines[size_t(j)][size_t(i & (kLine - 1))];
                cell = v + 0.2f * taps - 0.1f * lines[size_t(j)][size_t((i - kLengths[j]) & (kLine - 1))];
            }
            sum += v + taps;
        }
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
        best = std::min(best, seconds);
    }
    return best;
}

// The kernel before and after a reading: counter ref_us, the faster of the two (in us).
class ReferenceBeside {
public:
    ReferenceBeside()
        : before_(referenceKernelSeconds())
    {
    }
    void report(benchmark::State& state) const
    {
        state.counters["ref_us"] = std::min(before_, referenceKernelSeconds()) * 1e6;
    }

private:
    double before_;
};

} // namespace qb::bench
