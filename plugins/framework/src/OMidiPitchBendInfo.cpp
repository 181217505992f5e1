/*
 * Keeps a history of 14-bit pitch bend values from 0 to 16383, starting at the centre, 8192.
 */
#include "framework/OMidiPitchBendInfo.h"

OMidiPitchBendInfo::OMidiPitchBendInfo()
    : history_(int16_t(8192))
{
}

void OMidiPitchBendInfo::beginBlock()
{
    history_.beginBlock();
}

void OMidiPitchBendInfo::endBlock()
{
    history_.endBlock();
}

int32_t OMidiPitchBendInfo::getValueAt(int32_t sampleOffset) const
{
    return *history_.getAtPtr(sampleOffset);
}

int32_t OMidiPitchBendInfo::getValueAtEnd() const
{
    return *history_.blockEndPtr();
}

void OMidiPitchBendInfo::pitchBend(int32_t /*status*/, int32_t data1, int32_t data2, int32_t sampleOffset)
{
    // data2 holds the upper seven bits: 0 and 64 give 8192, and 127 and 127 give 16383, which fits
    // int16_t.
    const int16_t value = int16_t((data2 & 0x7F) * 128 + (data1 & 0x7F));
    history_.push(&value, sampleOffset);
}
