#pragma once

#include <cstdint>

#include "framework/OTemplateMidiBufferInfo.h"

// Timed history of the 14-bit pitch bend (0..16383, centre 8192). [audio-thread, no-alloc]
class OMidiPitchBendInfo {
public:
    OMidiPitchBendInfo();
    virtual ~OMidiPitchBendInfo() = default;

    virtual void beginBlock();
    virtual void endBlock();
    virtual int32_t getValueAt(int32_t sampleOffset) const;
    virtual int32_t getValueAtEnd() const;
    // Pushes (data2 & 0x7F) * 128 + (data1 & 0x7F).
    virtual void pitchBend(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset);

private:
    OTemplateMidiBufferInfo<int16_t, 256> history_;
};
