/*
 * Holds what a process call works on: parameter points, events and audio buffers. Points and
 * events go into vectors that refuse a new entry at full capacity, so adding one does not
 * reallocate. ParameterChanges makes its queues up front and claims them one by one; add finds or
 * claims the queue of a parameter and puts the point into it.
 */
#include "testhost/ProcessData.h"

#include <algorithm>

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= int32(points_.size()))
        return kResultFalse;
    sampleOffset = points_[size_t(index)].offset;
    value = points_[size_t(index)].value;
    return kResultOk;
}

// Keeps the points sorted by offset, with one point per offset. With points at 0 and 64, a new one
// at 32 goes in before 64 and gets index 1; a second value at 32 overwrites it, even when the
// queue is full.
tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    auto it = std::lower_bound(points_.begin(), points_.end(), sampleOffset,
        [](const Point& p, int32 offset) { return p.offset < offset; });
    if (it != points_.end() && it->offset == sampleOffset) {
        it->value = value;
    } else {
        if (points_.size() == points_.capacity())
            return kResultFalse;
        it = points_.insert(it, { sampleOffset, value });
    }
    index = int32(it - points_.begin());
    return kResultOk;
}

ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPoints)
{
    for (int32 i = 0; i < maxParameters; ++i)
        queues_.push_back(new ParamValueQueue(maxPoints));
}

ParameterChanges::~ParameterChanges()
{
    for (ParamValueQueue* q : queues_)
        q->release();
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    // Only the first `used_` queues carry a parameter; the rest are spares and stay hidden.
    return index >= 0 && index < used_ ? queues_[size_t(index)] : nullptr;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < used_; ++i)
        if (queues_[size_t(i)]->getParameterId() == id) {
            index = i;
            return queues_[size_t(i)];
        }
    if (used_ == int32(queues_.size()))
        return nullptr;
    index = used_;
    // The spare queue takes on the new id before `used_` is raised to include it.
    queues_[size_t(used_)]->reset(id);
    return queues_[size_t(used_++)];
}

bool ParameterChanges::add(ParamID id, int32 sampleOffset, ParamValue value)
{
    int32 index = 0;
    // `index` serves twice: it receives the queue's position here and the point's position in the
    // next call.
    IParamValueQueue* q = addParameterData(id, index);
    return q && q->addPoint(sampleOffset, value, index) == kResultOk;
}

bool ParameterChanges::lastValue(ParamID id, ParamValue& value)
{
    for (int32 i = 0; i < used_; ++i) {
        ParamValueQueue* q = queues_[size_t(i)];
        int32 offset = 0;
        // Points are sorted, so the last one has the highest offset. A queue without points counts
        // as no value and leaves `value` untouched.
        if (q->getParameterId() == id && q->getPointCount() > 0)
            return q->getPoint(q->getPointCount() - 1, offset, value) == kResultOk;
    }
    return false;
}

tresult EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= int32(events_.size()))
        return kResultFalse;
    e = events_[size_t(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e)
{
    if (events_.size() == events_.capacity())
        return kResultFalse;
    events_.push_back(e);
    return kResultOk;
}

AudioBuffers::AudioBuffers(const std::vector<int32>& channelsPerBus, int32 maxSamples)
{
    for (int32 channels : channelsPerBus) {
        std::vector<float*> pointers;
        for (int32 c = 0; c < channels; ++c) {
            // At least one sample, so that each channel has a real address even for maxSamples 0.
            storage_.emplace_back(size_t(std::max(maxSamples, 1)), 0.0f);
            pointers.push_back(storage_.back().data());
        }
        pointers_.push_back(std::move(pointers));
    }
    // A second pass, because the buses point into the inner arrays of `pointers_`, which must have
    // stopped growing.
    for (auto& pointers : pointers_) {
        AudioBusBuffers bus {};
        bus.numChannels = int32(pointers.size());
        bus.channelBuffers32 = pointers.data();
        buses_.push_back(bus);
    }
}

void AudioBuffers::fill(float value, int32 samples)
{
    // `samples` must not exceed the constructor's maxSamples.
    for (auto& bus : buses_)
        for (int32 c = 0; c < bus.numChannels; ++c)
            std::fill_n(bus.channelBuffers32[c], samples, value);
}

} // namespace qb::testhost
