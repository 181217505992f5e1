/*
 * Stands in for the device's memory interface so that a test can script the answers and inspect
 * the traffic. A test fills the maps, passes the object to the code that talks to the interface,
 * then examines the log or the stored values. Calls with no scripted behaviour mostly return
 * E_NOTIMPL, so code that starts to depend on one sees a failure.
 */
#pragma once
// A memory server for the storage's device calls: values and texts held in maps, and a
// log of every read and write in call order. Single-threaded; counts references but lives
// on the test's stack.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "memapi/IQBMemAPI.h"

namespace qb::test {

class FakeMemApi final : public IQBMemAPI {
public:
    struct Call {
        // Also "setValue?" for a write with a nonzero index, nonzero flags or send off; writes()
        // leaves those out.
        std::string op; // "setValue", "getValue", "getInitialValue"
        uint16_t address;
        uint16_t channel;
        // The value written; reads log 0 here, even when they succeed.
        int32_t value;
        // Lets a test compare whole logs with an expected vector, order included.
        bool operator==(const Call&) const = default;
    };

    std::vector<Call> calls;
    // Values of (address, channel); a read of a missing key fails.
    std::map<std::pair<uint16_t, uint16_t>, int32_t> values;
    // Kept apart from values: setValue does not touch it, so initial values stay as the test set
    // them.
    std::map<std::pair<uint16_t, uint16_t>, int32_t> initialValues;
    // Value text of (address, value); a missing key fails.
    std::map<std::pair<uint16_t, int32_t>, std::u16string> texts;
    // Set by the test; openDevice and closeDevice do not change it.
    bool open = false;
    ULONG references = 0;

    // Every setValue of the log, as (address, channel, value).
    std::vector<Call> writes() const;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the object belongs to the scope that declared it. The
    // count is there to show whether references were balanced.
    ULONG Release() override { return --references; }

    HRESULT initialize() override { return S_OK; }
    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT getRange(uint16_t, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT getDefaultValue(uint16_t, int32_t*, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) override;
    HRESULT getValueFromText(uint16_t, uint16_t, const char16_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT getCurrentScene(uint8_t**, uint32_t*, bool) override { return E_NOTIMPL; }
    HRESULT setCurrentScene(const uint8_t*, uint32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT getMorphingTable(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT setMorphingTable(const MorphTableRecord*) override { return E_NOTIMPL; }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT addObserver(uint16_t, uint16_t, IMemObserver*) override { return E_NOTIMPL; }
    HRESULT removeObserver(uint16_t, uint16_t, IMemObserver*) override { return E_NOTIMPL; }
    // S_FALSE is a success code, so a caller has to compare with S_OK to learn the answer;
    // SUCCEEDED alone would read this as yes.
    HRESULT isModified() override { return S_FALSE; }
    HRESULT isMorphEdited(uint16_t) override { return S_FALSE; }
    HRESULT openDevice() override { return E_NOTIMPL; }
    HRESULT closeDevice() override { return E_NOTIMPL; }
    HRESULT isDeviceOpen() override { return open ? S_OK : S_FALSE; }
    HRESULT clearModified() override { return S_OK; }
    HRESULT setAllData(const uint8_t*, uint32_t) override { return E_NOTIMPL; }
    HRESULT setValueAllChannels(uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT setValueNoIndex(uint16_t, uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT getPartialScene(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValueList(const ParamValueEntry*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueImmediate(uint16_t, uint16_t, int32_t, uint16_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT insertEffect(int32_t, uint16_t, uint8_t) override { return E_NOTIMPL; }
    HRESULT removeEffect(int32_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT checkEffectResource(uint16_t, uint16_t) override { return E_NOTIMPL; }

private:
    // Shared by getValue and getInitialValue, which differ only in the logged name and the map
    // searched.
    HRESULT read(const char* op, const std::map<std::pair<uint16_t, uint16_t>, int32_t>& from,
        uint16_t address, uint16_t channel, int32_t* value);
};

} // namespace qb::test
