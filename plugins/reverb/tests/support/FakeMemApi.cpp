/*
 * Answers value and text requests from maps and logs the value traffic. Both kinds of read share
 * one helper that logs first and looks up second, while a write is logged and then stored, so a
 * later getValue of the same address and channel returns it. Text requests leave no trace in the
 * log.
 */
#include "support/FakeMemApi.h"

#include <cstring>

namespace qb::test {

std::vector<FakeMemApi::Call> FakeMemApi::writes() const
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == "setValue")
            out.push_back(c);
    return out;
}

HRESULT FakeMemApi::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQBMemAPI) {
        *out = static_cast<IQBMemAPI*>(this);
        // COM requires a returned interface pointer to carry a reference, which the caller
        // releases.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeMemApi::read(const char* op, const std::map<std::pair<uint16_t, uint16_t>, int32_t>& from,
    uint16_t address, uint16_t channel, int32_t* value)
{
    // Logged before the lookup, so a failed read appears too, with 0 as its value.
    calls.push_back({ op, address, channel, 0 });
    const auto hit = from.find({ address, channel });
    if (value == nullptr || hit == from.end())
        return E_FAIL;
    *value = hit->second;
    return S_OK;
}

HRESULT FakeMemApi::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t)
{
    return read("getValue", values, address, channel, value);
}

HRESULT FakeMemApi::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags, bool send)
{
    // The storage writes only plain, sent values: anything else is recorded as a mismatch.
    calls.push_back({ index == 0 && flags == 0 && send ? "setValue" : "setValue?", address, channel, value });
    // Stored even when the entry was logged as "setValue?".
    values[{ address, channel }] = value;
    return S_OK;
}

HRESULT FakeMemApi::getValueText(uint16_t address, uint16_t, int32_t value, char16_t** text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    const auto hit = texts.find({ address, value });
    if (hit == texts.end())
        return E_FAIL;
    // Counts bytes, including the terminator that c_str() supplies. The caller owns the block and
    // frees it with CoTaskMemFree.
    const size_t bytes = (hit->second.size() + 1) * sizeof(char16_t);
    *text = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    if (*text == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*text, hit->second.c_str(), bytes);
    return S_OK;
}

HRESULT FakeMemApi::getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t)
{
    return read("getInitialValue", initialValues, address, channel, value);
}

} // namespace qb::test
