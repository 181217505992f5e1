// Observers for tests and benchmarks. The server does not count references on observers, so
// these answer AddRef/Release with 1 and refuse every other interface.
#pragma once

#include <atomic>
#include <cstdint>

#include "memapi/IQBMemAPI.h"

namespace qb::test {

template <class Interface> class StubUnknown : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// Counts the calls that carry a value text. [any-thread]
class CountingMemObserver final : public StubUnknown<IMemObserver> {
public:
    HRESULT onValueChanged(uint16_t, uint16_t, int32_t, const char16_t* text) override
    {
        if (text)
            calls.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }
    std::atomic<uint64_t> calls { 0 };
};

} // namespace qb::test
