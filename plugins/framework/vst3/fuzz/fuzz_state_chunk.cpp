// The generic state-chunk reader of the component adapter, over the toy effect, against
// arbitrary bytes: the check changes nothing, a chunk it takes is read whole, and a refused
// chunk must leave the values as they were.

#include <cstdint>
#include <cstdlib>

#include "ChunkStream.h"
#include "framework/OParameterStorageBase.h"
#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/OVst3EffectWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    toyLog().clear(); // the toy logs every call; keep one input's worth
    auto* component = new Kolvarden::Vst::OVst3EffectWrapper;
    if (component->initialize(nullptr) == Kolvarden::kResultOk) {
        OParameterStorageBase* storage = component->getStorage();
        const float before = storage->getNormalized(0);
        ChunkStream checked(data, size);
        const bool whole = component->checkState(&checked) == Kolvarden::kResultOk;
        if (storage->getNormalized(0) != before)
            std::abort();
        ChunkStream stream(data, size);
        const Kolvarden::tresult r = component->setState(&stream);
        Kolvarden::int64 end = 0;
        if (whole
            && (r != Kolvarden::kResultOk || stream.tell(&end) != Kolvarden::kResultOk
                || end != Kolvarden::int64(size)))
            std::abort();
        for (int32_t i = 0; i < storage->getParameterCount(); ++i) {
            const float v = storage->getNormalized(i);
            if (!(v >= 0.0f && v <= 1.0f))
                std::abort();
        }
        if (r != Kolvarden::kResultOk && storage->getNormalized(0) != before)
            std::abort();
    }
    component->terminate();
    component->release();
    return 0;
}
