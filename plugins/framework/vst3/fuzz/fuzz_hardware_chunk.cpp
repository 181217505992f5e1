// The hardware state-chunk reader against arbitrary bytes: only values in 0..1 of a whole
// chunk reach the device, each within the int32 range.

#include <cstdint>
#include <cstdlib>

#include "ChunkStream.h"
#include "framework/FrameworkGlobals.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/MyVstComponent.h"

namespace {

// A device that takes every write and answers nothing else.
class WriteOnlyDevice final : public IQBMemAPI {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT initialize() override { return S_OK; }
    HRESULT getValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_FAIL; }
    HRESULT setValue(uint16_t address, uint16_t, int32_t, uint16_t, uint16_t, bool) override
    {
        if (address >= 163)
            std::abort();
        ++writes;
        return S_OK;
    }
    HRESULT getRange(uint16_t, int32_t*, int32_t*, int32_t*) override { return E_FAIL; }
    HRESULT getDefaultValue(uint16_t, int32_t*, int32_t*, uint16_t) override { return E_FAIL; }
    HRESULT getValueText(uint16_t, uint16_t, int32_t, char16_t**) override { return E_FAIL; }
    HRESULT getValueFromText(uint16_t, uint16_t, const char16_t*, int32_t*) override { return E_FAIL; }
    HRESULT getCurrentScene(uint8_t**, uint32_t*, bool) override { return E_NOTIMPL; }
    HRESULT setCurrentScene(const uint8_t*, uint32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT getMorphingTable(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT setMorphingTable(const MorphTableRecord*) override { return E_NOTIMPL; }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT addObserver(uint16_t, uint16_t, IMemObserver*) override { return E_NOTIMPL; }
    HRESULT removeObserver(uint16_t, uint16_t, IMemObserver*) override { return E_NOTIMPL; }
    HRESULT isModified() override { return E_NOTIMPL; }
    HRESULT isMorphEdited(uint16_t) override { return E_NOTIMPL; }
    HRESULT openDevice() override { return E_NOTIMPL; }
    HRESULT closeDevice() override { return E_NOTIMPL; }
    HRESULT isDeviceOpen() override { return 1; }
    HRESULT clearModified() override { return E_NOTIMPL; }
    HRESULT setAllData(const uint8_t*, uint32_t) override { return E_NOTIMPL; }
    HRESULT setValueAllChannels(uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT setValueNoIndex(uint16_t, uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT getPartialScene(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT getInitialValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueList(const ParamValueEntry*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueImmediate(uint16_t, uint16_t, int32_t, uint16_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT insertEffect(int32_t, uint16_t, uint8_t) override { return E_NOTIMPL; }
    HRESULT removeEffect(int32_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT checkEffectResource(uint16_t, uint16_t) override { return E_NOTIMPL; }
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    toyLog().clear(); // the toy logs every call; keep one input's worth
    FrameworkGlobals::acquireOk();
    ToyLink link;
    auto* effect = new ToyEffect(&link);
    auto* storage = new Storage;
    effect->attachStorage(storage, kParams, kPrograms, 1, 2);
    const AddressMapEntry map[] = { { 0, 29 }, { 1, 164 }, { kAddressMapEnd, 0 } };
    storage->setAddressMap(map);
    WriteOnlyDevice device;
    auto* codec = new Kolvarden::Vst::MyVst::Component(&device, effect, storage, 1);
    ChunkStream stream(data, size);
    if (codec->setState(&stream) != Kolvarden::kResultOk && device.writes != 0)
        std::abort();
    codec->release();
    effect->releaseAll();
    delete effect;
    return 0;
}
