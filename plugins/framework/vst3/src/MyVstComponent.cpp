/*
 * Saves and restores an effect's parameters as a chunk of normalized floats followed by the
 * effect's own extra data. Restoring also sends the values to the device. StreamSource adapts the
 * host's stream to the chunk reader and writer, and both parts share that stream, so they are read
 * in the order they were written.
 */
#include "framework/vst3/MyVstComponent.h"

#include <cmath>
#include <limits>
#include <vector>

#include "framework/OEffect.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/vst3/OVst3Stream.h"
#include "framework/vst3/StateChunk.h"

namespace Kolvarden::Vst::MyVst {

using qb::framework::vst3::ChunkRead;

namespace {

class StreamSource : public qb::framework::vst3::ChunkSource, public qb::framework::vst3::ChunkSink {
public:
    explicit StreamSource(IBStream* stream)
        : stream_(stream)
    {
    }
    tresult read(void* buffer, int32_t length, int32_t* done) override
    {
        int32 count = 0;
        const tresult r = stream_->read(buffer, length, &count);
        *done = count;
        return r;
    }
    tresult write(const void* buffer, int32_t length, int32_t* done) override
    {
        int32 count = 0;
        const tresult r = stream_->write(const_cast<void*>(buffer), length, &count);
        *done = count;
        return r;
    }

private:
    IBStream* stream_;
};

} // namespace

// Converting an out-of-range double to int32 is undefined in C++, so both ends are caught first.
// The negated comparison also catches NaN and gives the minimum for it. Otherwise the fraction is
// cut: -2.7 gives -2.
int32 saturatedTruncation(double value)
{
    if (!(value > double(std::numeric_limits<int32>::min())))
        return std::numeric_limits<int32>::min();
    if (!(value < double(std::numeric_limits<int32>::max())))
        return std::numeric_limits<int32>::max();
    return int32(value);
}

// Halves go upward: 2.5 gives 3 and -2.5 gives -2.
int32 roundedDeviceValue(float plain)
{
    return saturatedTruncation(std::floor(double(plain) + 0.5));
}

Component::Component(IQBMemAPI* device, OEffect* effect, OJ7QParameterStorage* storage, uint16 unit)
    : device_(device)
    , effect_(effect)
    , storage_(storage)
    , unit_(unit)
{
}

tresult Component::queryInterface(const TUID, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return kNoInterface;
}

uint32 Component::addRef()
{
    return uint32(++count_);
}

uint32 Component::release()
{
    // Kept in a local because no member may be read after delete this.
    const int32 left = --count_;
    if (left == 0) {
        delete this;
        return 0;
    }
    return uint32(left);
}

tresult Component::setState(IBStream* state)
{
    if (state == nullptr || device_ == nullptr || effect_ == nullptr || storage_ == nullptr)
        return kResultFalse;
    StreamSource source(state);
    // The chunk is parsed as a whole before the first parameter changes, so a rejected one leaves
    // effect and device as they were.
    const ChunkRead chunk = qb::framework::vst3::readChunkValues(source, storage_->getParameterCount());
    if (!chunk.accepted)
        return chunk.result;
    for (int32 i = 0; i < int32(chunk.values.size()); ++i) {
        const float v = chunk.values[size_t(i)];
        effect_->setParameterFromHost(i, v);
        const uint16 address = storage_->indexToAddress(i);
        if (address < OJ7QParameterStorage::kDeviceAddressCount)
            device_->setValue(address, unit_, roundedDeviceValue(storage_->toPlain(i, v)), 0, 0, true);
    }
    OVst3Stream wrapped(state);
    effect_->readExtraState(&wrapped);
    return kResultOk;
}

// Parses the same layout as setState but applies nothing. It consumes the stream too, and nothing
// here puts the position back.
tresult Component::checkState(IBStream* state)
{
    if (state == nullptr || device_ == nullptr || effect_ == nullptr || storage_ == nullptr)
        return kResultFalse;
    StreamSource source(state);
    if (!qb::framework::vst3::readChunkValues(source, storage_->getParameterCount()).accepted)
        return kResultFalse;
    OVst3Stream rest(state);
    return effect_->checkExtraState(&rest) ? kResultOk : kResultFalse;
}

tresult Component::getState(IBStream* state)
{
    if (state == nullptr || device_ == nullptr || effect_ == nullptr || storage_ == nullptr)
        return kResultFalse;
    std::vector<float> values;
    for (int32 i = 0; i < storage_->getParameterCount(); ++i)
        values.push_back(storage_->getNormalized(i));
    StreamSource sink(state);
    const tresult r
        = qb::framework::vst3::writeChunkValues(sink, qb::framework::vst3::kHardwareChunkTag, values);
    if (r != kResultOk)
        return r;
    // Goes after the values, where setState looks for it.
    OVst3Stream wrapped(state);
    effect_->writeExtraState(&wrapped);
    return kResultOk;
}

} // namespace Kolvarden::Vst::MyVst
