#pragma once
// What a rendered sound file holds, for checks of the render programs: its format, length,
// whether every sample is a finite number, and its peak. [any-thread]

#include <cstdint>
#include <string>
#include <vector>

namespace qb::testhost {

struct WavSummary {
    bool read = false; // false: the file could not be opened or read whole
    std::string error;
    bool floatWav = false; // a 32-bit float WAV file
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t frames = 0;
    bool finite = false; // every sample
    float peak = 0.0f; // largest absolute sample
};

// samples, when given, receives every sample read, interleaved.
WavSummary summarizeWav(const std::string& path, std::vector<float>* samples = nullptr);

} // namespace qb::testhost
