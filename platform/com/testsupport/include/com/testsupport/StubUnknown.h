// IUnknown for test doubles that the test owns: QueryInterface refuses every interface and
// Release never deletes. Interfaces: the COM interfaces the double implements.
#pragma once

#include <atomic>

#include "com/com.h"

namespace qb::test {

// AddRef and Release count nothing (they answer 1). [any-thread]
template <class... Interfaces> class StubUnknown : public Interfaces... {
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

// refs: AddRef minus Release calls so far, the references others hold. [any-thread]
template <class... Interfaces> class CountedUnknown : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }

    std::atomic<ULONG> refs { 0 };
};

} // namespace qb::test
