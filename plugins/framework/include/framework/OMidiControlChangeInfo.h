#pragma once
// Timed history of the controller values.

#include <cstdint>

#include "framework/OTemplateMidiBufferInfo.h"
#include "framework/WQZ_MidiNote_Data.h"

// [audio-thread, no-alloc] Controller numbers outside 0..127 are ignored (reads answer 0).
class OMidiControlChangeInfo {
public:
    OMidiControlChangeInfo();
    virtual ~OMidiControlChangeInfo() = default;

    virtual void beginBlock();
    virtual void endBlock();
    virtual int32_t getValueAt(int32_t controller, int32_t sampleOffset) const;
    virtual int32_t getValueAtEnd(int32_t controller) const;
    // value is stored as its low 7 bits.
    virtual void controlChange(int32_t status, int32_t controller, int32_t value, int32_t sampleOffset);

private:
    OTemplateMidiBufferInfo<WQZ_MidiControlChange_Data, 256> history_;
};
