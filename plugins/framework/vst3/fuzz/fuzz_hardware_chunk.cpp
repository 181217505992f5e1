// The hardware state-chunk reader against arbitrary bytes: only values in 0..1 of a whole
// chunk reach the device, each within the int32 range; its check writes nothing, and a chunk
// it takes is read whole.

#include <cstdint>
#include <cstdlib>

#include "ChunkStream.h"
#include "framework/FrameworkGlobals.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/MyVstComponent.h"
#include "memapi/testsupport/NotImplementedMemApi.h"

namespace {

// A device that takes every write and answers nothing else.
class WriteOnlyDevice final : public qb::test::NotImplementedMemApi {
public:
    HRESULT initialize() override { return S_OK; }
    HRESULT getValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_FAIL; }
    // Addresses from 163 up must never be written to the device. The map below places one
    // parameter at 164, so a reader that forwards it stops the run here.
    HRESULT setValue(uint16_t address, uint16_t, int32_t, uint16_t, uint16_t, bool) override
    {
        if (address >= 163)
            std::abort();
        // Counted so the target can tell whether the check or a refused chunk touched the device.
        ++writes;
        return S_OK;
    }
    HRESULT getRange(uint16_t, int32_t*, int32_t*, int32_t*) override { return E_FAIL; }
    HRESULT getDefaultValue(uint16_t, int32_t*, int32_t*, uint16_t) override { return E_FAIL; }
    HRESULT getValueText(uint16_t, uint16_t, int32_t, char16_t**) override { return E_FAIL; }
    HRESULT getValueFromText(uint16_t, uint16_t, const char16_t*, int32_t*) override { return E_FAIL; }
    HRESULT isDeviceOpen() override { return 1; }
    int writes = 0;
};

const char* const kModes[] = { "A", "B", "C", nullptr };
const ParameterDescriptor kParams[] = {
    { kParameterContinuous, 0.0f, 1000.0f, 0.0f, "Drive", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Mode", "", standardFormatterSet(7), kModes, 0, 0 },
};
const float kInit[] = { 0, 0 };
const ProgramDescriptor kPrograms[] = { { "Init", kInit } };

class Storage : public OJ7QParameterStorage {
public:
    int32_t getEffectTypeId() override { return 5; }
};

} // namespace

// A broken rule ends in abort; every other input returns 0, whether its chunk was taken or
// refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    toyLog().clear(); // the toy logs every call; keep one input's worth
    FrameworkGlobals::acquireOk();
    ToyLink link;
    auto* effect = new ToyEffect(&link);
    auto* storage = new Storage;
    effect->attachStorage(storage, kParams, kPrograms, 1, 2);
    // Drive is at a device address, Mode at 164, which the device above rejects by aborting.
    const AddressMapEntry map[] = { { 0, 29 }, { 1, 164 }, { kAddressMapEnd, 0 } };
    storage->setAddressMap(map);
    WriteOnlyDevice device;
    auto* codec = new Kolvarden::Vst::MyVst::Component(&device, effect, storage, 1);
    // The check and the real read each get their own stream, as reading moves the position.
    ChunkStream checked(data, size);
    const bool whole = codec->checkState(&checked) == Kolvarden::kResultOk;
    if (device.writes != 0)
        std::abort();
    ChunkStream stream(data, size);
    const Kolvarden::tresult r = codec->setState(&stream);
    // A refusal must come before the first write; a chunk applied halfway would show up as a
    // non-zero count.
    if (r != Kolvarden::kResultOk && device.writes != 0)
        std::abort();
    Kolvarden::int64 end = 0;
    // Tied to the check's verdict: once it accepts, setState must succeed and stop exactly at the
    // end, so trailing bytes have to make the check refuse. tell fills end before it is compared.
    if (whole
        && (r != Kolvarden::kResultOk || stream.tell(&end) != Kolvarden::kResultOk
            || end != Kolvarden::int64(size)))
        std::abort();
    // The codec goes before the effect and storage it was given. The device and link are locals
    // and outlive them.
    codec->release();
    effect->releaseAll();
    delete effect;
    return 0;
}
