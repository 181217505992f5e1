#pragma once
// The effect's meters: one timed queue per meter.

#include <cstdint>
#include <vector>

#include "framework/OTemplateVuBufferInfo.h"

// Owned by the effect (and one by the controller side). Allocates only in the
// constructor. [audio-thread] except getValue, which other threads may read.
class OVuBuffer {
public:
    using Queue = OTemplateVuBufferInfo<float, 256>;

    // count meters (negative = 0), each reset to initialValue.
    OVuBuffer(int32_t count, float initialValue);
    virtual ~OVuBuffer();
    OVuBuffer(const OVuBuffer&) = delete;
    OVuBuffer& operator=(const OVuBuffer&) = delete;

    // Queues value at sampleOffset inside the block; ignored for a bad index or a full
    // queue.
    virtual void pushValue(int32_t index, float value, int32_t sampleOffset);
    // Current value; 0.0 for a bad index.
    virtual float getValue(int32_t index) const;
    // Each returns the meter count.
    virtual int32_t setOffsetBase(int32_t offset);
    virtual int32_t endBlock(int32_t frames);
    virtual int32_t consumeDue();
    // Ignored for a bad index.
    virtual void resetValue(int32_t index, float value);
    virtual int32_t resetAll(float value);
    virtual int32_t getCount() const;

private:
    std::vector<Queue*> queues_;
};
