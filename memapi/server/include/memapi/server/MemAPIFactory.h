// The class factory of MemAPI objects, and the server lock count it keeps.
#pragma once

#include <atomic>

#include "com/com.h"

namespace qb::mem {

// Process-wide count of LockServer locks (DllCanUnloadNow).
std::atomic<LONG>& serverLockCount();

class MemAPIFactory final : public qb::com::ClassFactoryBase<MemAPIFactory> {
public:
    // A new MemAPI asked for iid; the object is released once, so a refused iid destroys it
    // again. CLASS_E_NOAGGREGATION for an outer unknown; E_OUTOFMEMORY.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    // Exactly 1 locks the server once; any other value unlocks once.
    HRESULT LockServer(BOOL lock) override;
};

} // namespace qb::mem
