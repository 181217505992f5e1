/*
 * Saves, loads and checks the component's state, which is a chunk of parameter values followed by
 * the effect's own extra data. The codec methods work through the accessor, which forwards stream
 * calls and reaches the component's storage and effect; AccessorSource gives it the shape that the
 * chunk functions take. Both parts share one stream position, so the values must come before the
 * extra state in reading, checking and writing alike.
 */
#include "framework/vst3/OVst3ProtectedFuncImp.h"

#include <vector>

#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/OVst3Stream.h"
#include "framework/vst3/StateChunk.h"

namespace Kolvarden::Vst {

using qb::framework::vst3::ChunkRead;
using qb::framework::vst3::ChunkSink;
using qb::framework::vst3::ChunkSource;

namespace {

// The chunk's bytes through the accessor.
class AccessorSource : public ChunkSource, public ChunkSink {
public:
    // Borrows both and takes no reference on the stream, so an instance must not outlive the codec
    // call that builds it.
    AccessorSource(OVst3EffectWrapperAccessorImp& accessor, IBStream* stream)
        : accessor_(accessor)
        , stream_(stream)
    {
    }
    tresult read(void* buffer, int32_t length, int32_t* done) override
    {
        return accessor_.read(stream_, buffer, length, done);
    }
    tresult write(const void* buffer, int32_t length, int32_t* done) override
    {
        return accessor_.write(stream_, buffer, length, done);
    }

private:
    OVst3EffectWrapperAccessorImp& accessor_;
    IBStream* stream_;
};

} // namespace

// ---- accessor -------------------------------------------------------------------------

tresult OVst3EffectWrapperAccessorImp::read(IBStream* stream, void* buffer, int32 length, int32* done)
{
    // A local count lets done be null, and reports 0 when the stream fails without setting it.
    int32 count = 0;
    const tresult r = stream->read(buffer, length, &count);
    if (done != nullptr)
        *done = count;
    return r;
}

tresult OVst3EffectWrapperAccessorImp::write(IBStream* stream, const void* buffer, int32 length, int32* done)
{
    int32 count = 0;
    // The stream's write takes a non-const pointer, hence the cast.
    const tresult r = stream->write(const_cast<void*>(buffer), length, &count);
    if (done != nullptr)
        *done = count;
    return r;
}

int32 OVst3EffectWrapperAccessorImp::getParameterCount()
{
    OParameterStorageBase* storage = component_.getStorage();
    // With no storage the count is 0, and the chunk then holds just its tag.
    return storage != nullptr ? storage->getParameterCount() : 0;
}

// Goes through the effect, while getNormalized reads the storage directly. Without an effect the
// value is dropped.
void OVst3EffectWrapperAccessorImp::setNormalized(int32 index, float value)
{
    if (OEffect* effect = component_.getEffect())
        effect->setParameterFromHost(index, value);
}

float OVst3EffectWrapperAccessorImp::getNormalized(int32 index)
{
    OParameterStorageBase* storage = component_.getStorage();
    return storage != nullptr ? storage->getNormalized(index) : 0.0f;
}

void OVst3EffectWrapperAccessorImp::parameterChanged(int32 index)
{
    component_.updateBypass(index);
}

void OVst3EffectWrapperAccessorImp::readExtraState(IBStream* stream)
{
    // The wrapper works at the stream's current position, which is why the parameter values have
    // to be consumed first.
    OVst3Stream wrapped(stream);
    if (OEffect* effect = component_.getEffect())
        effect->readExtraState(&wrapped);
}

void OVst3EffectWrapperAccessorImp::writeExtraState(IBStream* stream)
{
    OVst3Stream wrapped(stream);
    if (OEffect* effect = component_.getEffect())
        effect->writeExtraState(&wrapped);
}

bool OVst3EffectWrapperAccessorImp::checkExtraState(IBStream* stream)
{
    OVst3Stream wrapped(stream);
    OEffect* effect = component_.getEffect();
    // No effect means the check fails, whereas readExtraState just does nothing then.
    return effect != nullptr && effect->checkExtraState(&wrapped);
}

void OVst3EffectWrapperAccessorImp::endRestore(bool flag)
{
    component_.setStateRestored(flag);
}

// ---- generic codec --------------------------------------------------------------------

tresult OVst3MCFACTProtectedFuncImp::readState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream)
{
    if (accessor == nullptr || stream == nullptr)
        return kResultFalse;
    AccessorSource source(*accessor, stream);
    // All values are read and tested before the first one is set, so a rejected chunk leaves the
    // parameters as they were.
    const ChunkRead chunk = qb::framework::vst3::readChunkValues(source, accessor->getParameterCount());
    if (!chunk.accepted)
        return chunk.result;
    for (int32 i = 0; i < int32(chunk.values.size()); ++i) {
        // The value goes in first, because parameterChanged gets only the index.
        accessor->setNormalized(i, chunk.values[size_t(i)]);
        accessor->parameterChanged(i);
    }
    accessor->readExtraState(stream);
    // Not reached when the chunk is rejected, so the restored mark is left alone in that case.
    accessor->endRestore(true);
    return kResultOk;
}

// Walks through the stream as readState does but sets nothing. The stream position moves, so a
// caller that wants to load afterwards must seek back.
tresult OVst3MCFACTProtectedFuncImp::checkState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream)
{
    if (accessor == nullptr || stream == nullptr)
        return kResultFalse;
    AccessorSource source(*accessor, stream);
    // The order of the operands matters: the extra state starts where the last value ends, and is
    // not looked at if the values were rejected.
    const bool whole = qb::framework::vst3::readChunkValues(source, accessor->getParameterCount()).accepted
        && accessor->checkExtraState(stream);
    return whole ? kResultOk : kResultFalse;
}

tresult OVst3MCFACTProtectedFuncImp::writeState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream)
{
    if (accessor == nullptr || stream == nullptr)
        return kResultFalse;
    std::vector<float> values;
    const int32 count = accessor->getParameterCount();
    for (int32 i = 0; i < count; ++i)
        values.push_back(accessor->getNormalized(i));
    AccessorSource sink(*accessor, stream);
    const tresult r
        = qb::framework::vst3::writeChunkValues(sink, qb::framework::vst3::kGenericChunkTag, values);
    // Extra state behind an incomplete chunk could not be found again, so a failed write ends
    // here.
    if (r != kResultOk)
        return r;
    accessor->writeExtraState(stream);
    return kResultOk;
}

} // namespace Kolvarden::Vst
