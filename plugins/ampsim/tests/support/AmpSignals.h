#pragma once
// Test signals and a block runner for the amp engines.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace qb::test {

// The sample rates the engines are built for.
inline constexpr double kRates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };

struct StereoSignal {
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};

// Deterministic white noise in -amplitude..amplitude.
inline std::vector<float> noiseSignal(size_t frames, float amplitude, uint32_t seed)
{
    std::vector<float> v(frames);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = float((double(seed >> 8) / double(1u << 24) * 2.0 - 1.0) * amplitude);
    }
    return v;
}

inline std::vector<float> sineSignal(size_t frames, double frequency, double rate, float amplitude)
{
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
    return v;
}

// A guitar-like test input: a decaying chord of three partials plus a little noise.
inline StereoSignal playedSignal(size_t frames, double rate)
{
    StereoSignal s { sineSignal(frames, 110.0, rate, 0.3f), sineSignal(frames, 164.8, rate, 0.25f) };
    const std::vector<float> hiss = noiseSignal(frames, 0.02f, 99);
    for (size_t i = 0; i < frames; ++i) {
        const float decay = float(std::exp(-double(i) / rate * 1.5));
        s.left[i] = (s.left[i] + hiss[i]) * decay;
        s.right[i] = (s.right[i] - hiss[i]) * decay;
    }
    return s;
}

// Runs every block of the signal through process(inputs, outputs, frames) in place.
template <class Process> StereoSignal runBlocks(StereoSignal signal, int32_t blockSize, Process&& process)
{
    for (size_t at = 0; at < signal.size(); at += size_t(blockSize)) {
        const int32_t n = int32_t(std::min<size_t>(size_t(blockSize), signal.size() - at));
        float* channels[2] = { signal.left.data() + at, signal.right.data() + at };
        process(channels, channels, n);
    }
    return signal;
}

// FNV-1a over the bits of the samples: a golden value of a rendered signal.
inline uint64_t signalHash(const std::vector<float>& samples)
{
    uint64_t h = 1469598103934665603ull;
    for (const float x : samples) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

} // namespace qb::test
