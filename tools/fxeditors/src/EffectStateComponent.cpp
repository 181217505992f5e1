/*
 * Saves an effect's device parameters as a chunk of normalized floats and restores them.
 * getState() and setState() both walk build_.addresses, and that order ties each float to its
 * parameter, so reordering the list changes what existing chunks mean. Both need api_ and a
 * stream, and use the device at unit_.
 */
#include "EffectStateComponent.h"

#include <cmath>

#include "framework/vst3/StateChunk.h"

namespace qb::fxeditors {

using namespace Kolvarden;
using framework::vst3::ChunkSink;
using framework::vst3::ChunkSource;

namespace {

class StreamSource : public ChunkSource {
public:
    explicit StreamSource(IBStream* s)
        : s_(s)
    {
    }
    tresult read(void* buffer, int32_t length, int32_t* done) override
    {
        return s_->read(buffer, length, done);
    }

private:
    IBStream* s_;
};

class StreamSink : public ChunkSink {
public:
    explicit StreamSink(IBStream* s)
        : s_(s)
    {
    }
    tresult write(const void* buffer, int32_t length, int32_t* done) override
    {
        return s_->write(const_cast<void*>(buffer), length, done);
    }

private:
    IBStream* s_;
};

} // namespace

tresult EffectStateComponent::queryInterface(const TUID iid, void** obj)
{
    if (queryAs<Vst::IComponent>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult EffectStateComponent::getState(IBStream* state)
{
    if (!api_ || !state)
        return kResultFalse;
    std::vector<float> values;
    for (int address : build_.addresses) {
        int32_t min = 0, max = 0, isSigned = 0, value = 0;
        if (api_->getRange(uint16_t(address), &min, &max, &isSigned) != S_OK
            || api_->getValue(uint16_t(address), uint16_t(unit_), &value, 0) != S_OK)
            return kResultFalse;
        // In -10..10 a value of 5 is stored as 15 / 20 = 0.75; a range without span stores 0
        // instead of dividing by zero.
        values.push_back(max > min ? float(double(value - min) / double(max - min)) : 0.0f);
    }
    // Reached only when every parameter could be read, so a failed read leaves the stream
    // untouched.
    StreamSink sink(state);
    return framework::vst3::writeChunkValues(sink, framework::vst3::kHardwareChunkTag, values);
}

tresult EffectStateComponent::setState(IBStream* state)
{
    if (!api_ || !state)
        return kResultFalse;
    StreamSource source(state);
    framework::vst3::ChunkRead chunk
        = framework::vst3::readChunkValues(source, int32_t(build_.addresses.size()));
    // A failed read passes its own code on; a chunk that was read but not accepted becomes
    // kResultFalse.
    if (!chunk.accepted)
        return chunk.result == kResultOk ? kResultFalse : chunk.result;
    for (size_t i = 0; i < build_.addresses.size(); ++i) {
        auto address = uint16_t(build_.addresses[i]);
        int32_t min = 0, max = 0, isSigned = 0;
        if (api_->getRange(address, &min, &max, &isSigned) != S_OK)
            continue;
        // 0.75 over -10..10 comes back as -10 + 15 = 5; rounding absorbs the float's error, where
        // truncation could land one step off.
        auto value = int32_t(std::lround(min + double(chunk.values[i]) * double(max - min)));
        api_->setValue(address, uint16_t(unit_), value, 0, 0, true);
    }
    return kResultOk;
}

} // namespace qb::fxeditors
