/*
 * Logs each interface call other than the IUnknown ones in calls, then answers from maps and
 * results that a test can fill in. Both getters go through read(), each with its own map, and
 * setValue writes to the map getValue reads, so a written value reads back. Observers are held
 * with a reference and counted, but nothing here calls them. An operation is logged before its
 * arguments are checked, so refused calls appear too.
 */
#include "memapi/server/testsupport/RecordingMemApi.h"

#include <algorithm>
#include <cstring>

namespace qb::test {

std::vector<RecordingMemApi::Call> RecordingMemApi::callsOf(const std::string& op) const
{
    std::vector<Call> out;
    std::copy_if(
        calls.begin(), calls.end(), std::back_inserter(out), [&](const Call& c) { return c.op == op; });
    return out;
}

// Reads the map without logging a call and ignores strictReads: a key never written gives 0, the
// same as a stored 0.
int32_t RecordingMemApi::value(uint16_t address, uint16_t channel, uint16_t index) const
{
    const auto it = values.find({ address, channel, index });
    return it == values.end() ? 0 : it->second;
}

int RecordingMemApi::observerCount(uint16_t address, uint16_t channel) const
{
    return int(observers_.count({ address, channel }));
}

HRESULT RecordingMemApi::QueryInterface(REFIID iid, void** out)
{
    if (!out) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IQBMemAPI) {
        *out = static_cast<IQBMemAPI*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The entry is logged with value 0 and gets the real one only on a hit. With 64 stored under (5,
// 1, 0), reading that key logs 0, then sets both *value and the entry to 64. A miss gives 0 and
// S_OK, or with strictReads E_FAIL and *value untouched.
HRESULT RecordingMemApi::read(const char* op, const std::map<Key, int32_t>& from, uint16_t address,
    uint16_t channel, uint16_t index, int32_t* value)
{
    calls.push_back({ op, address, channel, index, 0, false });
    if (!value) {
        return E_POINTER;
    }
    const auto it = from.find({ address, channel, index });
    if (it == from.end()) {
        if (strictReads) {
            return E_FAIL;
        }
        *value = 0;
        return S_OK;
    }
    *value = it->second;
    calls.back().value = it->second;
    return S_OK;
}

HRESULT RecordingMemApi::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    return read("getValue", values, address, channel, index, value);
}

HRESULT RecordingMemApi::getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    return read("getInitialValue", initialValues, address, channel, index, value);
}

HRESULT RecordingMemApi::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t, bool send)
{
    calls.push_back({ "setValue", address, channel, index, value, send });
    // Stored exactly as given, with no clamping, and also when send is false.
    values[{ address, channel, index }] = value;
    return S_OK;
}

HRESULT RecordingMemApi::getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text)
{
    calls.push_back({ "getValueText", address, channel, 0, value, false });
    if (!text) {
        return E_POINTER;
    }
    *text = nullptr;
    const auto it = texts.find({ address, value });
    // Texts are keyed by address and value only; the channel is logged but does not affect the
    // answer.
    if (it == texts.end()) {
        return E_FAIL;
    }
    // Counts the terminator, which the copy below takes along: "Off" needs (3 + 1) * 2 = 8 bytes.
    // The caller owns the block and frees it with CoTaskMemFree.
    const std::size_t bytes = (it->second.size() + 1) * sizeof(char16_t);
    *text = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    if (!*text) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(*text, it->second.c_str(), bytes);
    return S_OK;
}

HRESULT RecordingMemApi::getValueFromText(
    uint16_t address, uint16_t channel, const char16_t* text, int32_t* value)
{
    calls.push_back({ "getValueFromText", address, channel, 0, 0, false });
    if (!text || !value) {
        return E_POINTER;
    }
    // A linear search for an exact match; if several values of the address share a text, the first
    // one met wins.
    for (const auto& [key, t] : texts) {
        if (key.first == address && t == text) {
            *value = key.second;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT RecordingMemApi::setMorphingTable(const MorphTableRecord* records)
{
    calls.push_back({ "setMorphingTable", 0, 0, 0, 0, true });
    if (!records) {
        return E_POINTER;
    }
    std::vector<MorphTableRecord> list;
    constexpr std::size_t kMostRecords = 4096;
    // Copies up to and including the end record, or stops after 4096 records if none has turned
    // up. Two records plus the end record make a list of 3, which is also the value logged.
    for (std::size_t i = 0; i < kMostRecords; ++i) {
        list.push_back(records[i]);
        if (records[i].address == kMorphTableEnd) {
            break;
        }
    }
    calls.back().value = int32_t(list.size());
    morphTables.push_back(std::move(list));
    return morphTableResult;
}

HRESULT RecordingMemApi::addObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    calls.push_back({ "addObserver", address, channel, 0, 0, false });
    if (!observer) {
        return E_POINTER;
    }
    // The reference belongs to the registration; removeObserver gives it back.
    observer->AddRef();
    observers_.insert({ { address, channel }, observer });
    return S_OK;
}

HRESULT RecordingMemApi::removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    calls.push_back({ "removeObserver", address, channel, 0, 0, false });
    // E_FAIL means the key has no registrations at all. If it has some, but none for this
    // observer, nothing is removed and the result is S_OK.
    const auto range = observers_.equal_range({ address, channel });
    if (range.first == range.second) {
        return E_FAIL;
    }
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == observer) {
            // Erasing invalidates the iterator, so the loop must end here; one call removes one
            // registration.
            observers_.erase(it);
            observer->Release();
            break;
        }
    }
    return S_OK;
}

HRESULT RecordingMemApi::isMorphEdited(uint16_t channel)
{
    calls.push_back({ "isMorphEdited", 0, channel, 0, 0, false });
    return morphEditedResult;
}

HRESULT RecordingMemApi::isDeviceOpen()
{
    calls.push_back({ "isDeviceOpen", 0, 0, 0, 0, false });
    // S_FALSE is a success code, so SUCCEEDED holds for both answers and a caller has to compare
    // with S_OK.
    return deviceOpen ? S_OK : S_FALSE;
}

} // namespace qb::test
