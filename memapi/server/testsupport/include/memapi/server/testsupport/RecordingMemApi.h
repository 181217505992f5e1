// A memory server for the tests of its clients (effect storages, editors): an image of values
// in a map, scripted texts and results, and a journal of every call in order, so a test can
// check which reads and writes a client made and in what order. Lives on the test's stack;
// counts references but never deletes itself. Single-threaded: a test that calls it from
// several threads orders the calls itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "memapi/IQBMemAPI.h"

namespace qb::test {

class RecordingMemApi final : public IQBMemAPI {
public:
    // One call as the client made it. Fields a call does not have stay 0.
    struct Call {
        std::string op; // the operation's name: "getValue", "setValue", "setMorphingTable", ...
        uint16_t address = 0;
        uint16_t channel = 0;
        uint16_t index = 0;
        int32_t value = 0;
        bool send = false;
        bool operator==(const Call&) const = default;
    };
    using Key = std::tuple<uint16_t, uint16_t, uint16_t>; // address, channel, index

    // ---- the image and the scripts; tests set them directly ----
    std::map<Key, int32_t> values; // current image; what setValue stores
    std::map<Key, int32_t> initialValues; // getInitialValue's image
    // A read of a key the image lacks answers 0 (S_OK), or E_FAIL when this is set.
    bool strictReads = false;
    // Value text of (address, value) for getValueText and its parse back; a missing key fails.
    std::map<std::pair<uint16_t, int32_t>, std::u16string> texts;
    bool deviceOpen = false; // isDeviceOpen
    HRESULT morphEditedResult = S_FALSE; // isMorphEdited
    HRESULT morphTableResult = S_OK; // setMorphingTable

    // ---- what the client did ----
    std::vector<Call> calls;
    // Every record list setMorphingTable received, up to and with its end record.
    std::vector<std::vector<MorphTableRecord>> morphTables;
    ULONG references = 0;

    // The calls of one operation, in order.
    std::vector<Call> callsOf(const std::string& op) const;
    // The value image holds for (address, channel, index); 0 when absent.
    int32_t value(uint16_t address, uint16_t channel, uint16_t index = 0) const;
    // Number of registrations now in place for (address, channel).
    int observerCount(uint16_t address, uint16_t channel) const;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    HRESULT initialize() override { return S_OK; }
    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT getRange(uint16_t, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT getDefaultValue(uint16_t, int32_t*, int32_t*, uint16_t) override { return E_NOTIMPL; }
    // A copy from the task allocator, which the caller frees.
    HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) override;
    HRESULT getValueFromText(
        uint16_t address, uint16_t channel, const char16_t* text, int32_t* value) override;
    HRESULT getCurrentScene(uint8_t**, uint32_t*, bool) override { return E_NOTIMPL; }
    HRESULT setCurrentScene(const uint8_t*, uint32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT getMorphingTable(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    // Records the list (at most 4096 records when no end record comes) and answers
    // morphTableResult; the image is not changed.
    HRESULT setMorphingTable(const MorphTableRecord* records) override;
    HRESULT reserved() override { return E_NOTIMPL; }
    // One reference per registration, as the server holds it.
    HRESULT addObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT isModified() override { return S_FALSE; }
    HRESULT isMorphEdited(uint16_t channel) override;
    HRESULT openDevice() override { return E_NOTIMPL; }
    HRESULT closeDevice() override { return E_NOTIMPL; }
    HRESULT isDeviceOpen() override;
    HRESULT clearModified() override { return S_OK; }
    HRESULT setAllData(const uint8_t*, uint32_t) override { return E_NOTIMPL; }
    HRESULT setValueAllChannels(uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send) override
    {
        return setValue(address, channel, value, 0, 0, send);
    }
    HRESULT getPartialScene(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValueList(const ParamValueEntry*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueImmediate(uint16_t, uint16_t, int32_t, uint16_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT insertEffect(int32_t, uint16_t, uint8_t) override { return E_NOTIMPL; }
    HRESULT removeEffect(int32_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT checkEffectResource(uint16_t, uint16_t) override { return E_NOTIMPL; }

private:
    HRESULT read(const char* op, const std::map<Key, int32_t>& from, uint16_t address, uint16_t channel,
        uint16_t index, int32_t* value);

    std::multimap<std::pair<uint16_t, uint16_t>, IMemObserver*> observers_;
};

} // namespace qb::test
