// Observers for tests and benchmarks. The server does not count references on observers, so
// these answer AddRef/Release with 1 and refuse every other interface.
#pragma once

#include <atomic>
#include <cstdint>

#include "com/testsupport/StubUnknown.h"
#include "memapi/IQBMemAPI.h"

namespace qb::test {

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
