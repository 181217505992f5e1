#pragma once
// Transport and timing of the current block, filled from the host's process context.

#include <cstdint>

struct TimeInfo {
    double samplePosition = 0.0; // project time in samples
    double sampleRate = 0.0; // Hz
    double systemTime = 0.0; // ns
    double musicalPosition = 0.0; // quarter notes
    double tempo = 0.0; // beats per minute
    double barStart = 0.0; // quarter notes
    double cycleStart = 0.0; // quarter notes
    double cycleEnd = 0.0; // quarter notes
    int32_t timeSigNumerator = 0;
    int32_t timeSigDenominator = 0;
    int32_t smpteOffset = 0; // sub-frames
    int32_t smpteFrameRate = 0; // frames per second
    int32_t samplesToNextClock = 0;
    int32_t flags = 0; // host state bits masked with 0xFF0E
};
