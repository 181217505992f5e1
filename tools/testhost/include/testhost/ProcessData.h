#pragma once
// What the host passes with each process call: parameter changes, events and 32-bit audio
// buffers. Storage is reserved up front, so filling and reading them on the audio thread
// allocates nothing.

#include <vector>

#include "sdk/vst/IAudioProcessor.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class ParamValueQueue : public HostObject<Kolvarden::Vst::IParamValueQueue> {
public:
    explicit ParamValueQueue(Kolvarden::int32 capacity = 64) { points_.reserve(size_t(capacity)); }
    Kolvarden::Vst::ParamID getParameterId() override { return id_; }
    Kolvarden::int32 getPointCount() override { return Kolvarden::int32(points_.size()); }
    Kolvarden::tresult getPoint(
        Kolvarden::int32 index, Kolvarden::int32& sampleOffset, Kolvarden::Vst::ParamValue& value) override;
    // Keeps points ordered by offset (a point at an existing offset replaces it); kResultFalse
    // when full.
    Kolvarden::tresult addPoint(
        Kolvarden::int32 sampleOffset, Kolvarden::Vst::ParamValue value, Kolvarden::int32& index) override;
    void reset(Kolvarden::Vst::ParamID id)
    {
        id_ = id;
        points_.clear();
    }
    ~ParamValueQueue() override = default;

private:
    struct Point {
        Kolvarden::int32 offset;
        Kolvarden::Vst::ParamValue value;
    };
    Kolvarden::Vst::ParamID id_ = 0;
    std::vector<Point> points_;
};

class ParameterChanges : public HostObject<Kolvarden::Vst::IParameterChanges> {
public:
    explicit ParameterChanges(Kolvarden::int32 maxParameters = 32, Kolvarden::int32 maxPoints = 64);
    ~ParameterChanges() override;
    Kolvarden::int32 getParameterCount() override { return used_; }
    Kolvarden::Vst::IParamValueQueue* getParameterData(Kolvarden::int32 index) override;
    // The queue of id, made when needed; null when every queue is in use.
    Kolvarden::Vst::IParamValueQueue* addParameterData(
        const Kolvarden::Vst::ParamID& id, Kolvarden::int32& index) override;
    // Adds one point; false when there is no room.
    bool add(Kolvarden::Vst::ParamID id, Kolvarden::int32 sampleOffset, Kolvarden::Vst::ParamValue value);
    // The last value given for id in this block, if any.
    bool lastValue(Kolvarden::Vst::ParamID id, Kolvarden::Vst::ParamValue& value);
    void clear() { used_ = 0; }

private:
    std::vector<ParamValueQueue*> queues_;
    Kolvarden::int32 used_ = 0;
};

class EventList : public HostObject<Kolvarden::Vst::IEventList> {
public:
    explicit EventList(Kolvarden::int32 capacity = 128) { events_.reserve(size_t(capacity)); }
    ~EventList() override = default;
    Kolvarden::int32 getEventCount() override { return Kolvarden::int32(events_.size()); }
    Kolvarden::tresult getEvent(Kolvarden::int32 index, Kolvarden::Vst::Event& e) override;
    // kResultFalse when full.
    Kolvarden::tresult addEvent(Kolvarden::Vst::Event& e) override;
    void clear() { events_.clear(); }

private:
    std::vector<Kolvarden::Vst::Event> events_;
};

// Channel buffers for a set of buses, each bus with its own channel count.
class AudioBuffers {
public:
    AudioBuffers(const std::vector<Kolvarden::int32>& channelsPerBus, Kolvarden::int32 maxSamples);
    AudioBuffers(const AudioBuffers&) = delete;
    AudioBuffers& operator=(const AudioBuffers&) = delete;
    Kolvarden::Vst::AudioBusBuffers* buses() { return buses_.data(); }
    Kolvarden::int32 busCount() const { return Kolvarden::int32(buses_.size()); }
    float* channel(Kolvarden::int32 bus, Kolvarden::int32 ch)
    {
        return buses_[size_t(bus)].channelBuffers32[ch];
    }
    Kolvarden::int32 channels(Kolvarden::int32 bus) const { return buses_[size_t(bus)].numChannels; }
    void fill(float value, Kolvarden::int32 samples);

private:
    std::vector<std::vector<float>> storage_;
    std::vector<std::vector<float*>> pointers_;
    std::vector<Kolvarden::Vst::AudioBusBuffers> buses_;
};

} // namespace qb::testhost
