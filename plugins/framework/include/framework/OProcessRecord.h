#pragma once
// One block of audio as the host adapter hands it to the effect and its core.

#include <cstdint>

class ParamChangeList;

struct OProcessRecord {
    int32_t mode = 0; // 2 = offline
    int32_t sampleSize = 0; // 0 = 32-bit float samples, 1 = 64-bit (refused)
    float** inputs = nullptr; // main input channels
    float** outputs = nullptr; // main output channels
    float** sideChainInputs = nullptr; // null without a side chain
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t sideChainChannels = 0;
    int32_t frames = 0; // samples per channel
    // On entry bit c = input channel c is silent; after processing the output's flags.
    uint64_t silenceFlags = 0;
    bool sideChainActive = false;
    ParamChangeList* parameterChanges = nullptr; // the block's points; may be null
};
