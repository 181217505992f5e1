#pragma once
// Parameter points of one process block, from the host adapter to the DSP core.

#include <cstdint>
#include <vector>

// [audio-thread] Filled and read within one process call; no lock. Results: 0 success,
// 999 failure.
class ParamChangeList {
public:
    struct Entry {
        int32_t sampleOffset; // frames into the block
        int32_t index; // effect parameter, 0..0x0FFFFFFF
        float value; // normalized 0..1
    };

    // Always 0; count receives the number of entries (null is ignored).
    int32_t getCount(int32_t* count) const;
    // 999 and nothing written when index is outside the entries; else 0. Null outputs are
    // skipped.
    int32_t getEntry(int32_t index, int32_t* sampleOffset, int32_t* parameterIndex, float* value) const;
    // Appends; grows the room when needed (no allocation while within the reserve).
    int32_t addEntry(int32_t sampleOffset, int32_t parameterIndex, float value);
    // Removes every entry and keeps the room.
    int32_t clear();
    // Room for count entries: 0, or 999 (list unchanged) when it cannot be allocated or
    // count is negative.
    int32_t reserve(int32_t count);

private:
    std::vector<Entry> entries_;
};
