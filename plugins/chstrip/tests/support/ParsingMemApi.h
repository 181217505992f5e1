#pragma once
// A memory server whose only working operation is the text parse, done by the server's own
// value-text library; every other operation answers E_NOTIMPL. Records the parse calls.

#include <cstdint>
#include <string>
#include <vector>

#include "memapi/IQBMemAPI.h"
#include "memapi/texts/ParamValueText.h"

namespace qb::test {

class FakeMemApi : public IQBMemAPI {
public:
    struct Parse {
        uint16_t address;
        uint16_t channel;
        std::u16string text;
    };
    std::vector<Parse> parses;

    HRESULT getValueFromText(
        uint16_t address, uint16_t channel, const char16_t* text, int32_t* value) override
    {
        if (!text || !value) {
            return E_POINTER;
        }
        parses.push_back({ address, channel, text });
        const auto v = qb::mem::paramValueFromText(address, text);
        if (!v) {
            return E_FAIL;
        }
        *value = *v;
        return S_OK;
    }

    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out) {
            *out = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT initialize() override { return E_NOTIMPL; }
    HRESULT getValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValue(uint16_t, uint16_t, int32_t, uint16_t, uint16_t, bool) override { return E_NOTIMPL; }
    HRESULT getRange(uint16_t, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT getDefaultValue(uint16_t, int32_t*, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT getValueText(uint16_t, uint16_t, int32_t, char16_t**) override { return E_NOTIMPL; }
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
    HRESULT isDeviceOpen() override { return E_NOTIMPL; }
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
};

} // namespace qb::test
