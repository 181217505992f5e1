/*
 * Holds one queue of values per index, each value pushed with a sample offset. endBlock() moves
 * the queues on by the block length and then lets them take up what is due, while getValue() reads
 * the current value. An index out of range is ignored on writing and reads as 0. The vector holds
 * raw pointers that this class owns and deletes.
 */
#include "framework/OVuBuffer.h"

#include <memory>

OVuBuffer::OVuBuffer(int32_t count, float initialValue)
{
    const size_t n = count > 0 ? size_t(count) : 0;
    // Reserving first means push_back() has no need to allocate after release() has given up
    // ownership.
    queues_.reserve(n);
    try {
        for (size_t i = 0; i < n; ++i) {
            auto queue = std::make_unique<Queue>();
            queue->reset(&initialValue);
            queues_.push_back(queue.release());
        }
    } catch (...) {
        // A throwing constructor gets no destructor call, so the queues made so far are deleted
        // here.
        for (Queue* q : queues_)
            delete q;
        throw;
    }
}

OVuBuffer::~OVuBuffer()
{
    for (Queue* q : queues_)
        delete q;
}

void OVuBuffer::pushValue(int32_t index, float value, int32_t sampleOffset)
{
    if (index >= 0 && index < getCount())
        queues_[size_t(index)]->push(&value, sampleOffset);
}

float OVuBuffer::getValue(int32_t index) const
{
    float value = 0.0f;
    if (index >= 0 && index < getCount())
        queues_[size_t(index)]->getCurrent(&value);
    return value;
}

int32_t OVuBuffer::setOffsetBase(int32_t offset)
{
    for (Queue* q : queues_)
        q->setOffsetBase(offset);
    return getCount();
}

int32_t OVuBuffer::endBlock(int32_t frames)
{
    for (Queue* q : queues_) {
        // The shift comes first so that consumeDue() sees offsets already moved past this block.
        q->shift(frames);
        q->consumeDue();
    }
    return getCount();
}

int32_t OVuBuffer::consumeDue()
{
    for (Queue* q : queues_)
        q->consumeDue();
    return getCount();
}

void OVuBuffer::resetValue(int32_t index, float value)
{
    if (index >= 0 && index < getCount())
        queues_[size_t(index)]->reset(&value);
}

int32_t OVuBuffer::resetAll(float value)
{
    for (Queue* q : queues_)
        q->reset(&value);
    return getCount();
}

int32_t OVuBuffer::getCount() const
{
    return static_cast<int32_t>(queues_.size());
}
