// Base of the application's server callbacks: plain objects, not reference-counted. Their
// owner creates them, registers them, unregisters them before deleting them and deletes them;
// QueryInterface answers E_FAIL and the counts do nothing, so the server never keeps one
// alive.
#pragma once

#include "com/com.h"

namespace qb::app {

template <typename Interface> class UncountedObserver : public Interface {
public:
    UncountedObserver() = default;
    virtual ~UncountedObserver() = default;
    UncountedObserver(const UncountedObserver&) = delete;
    UncountedObserver& operator=(const UncountedObserver&) = delete;

    HRESULT QueryInterface(REFIID, void**) override { return E_FAIL; }
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
};

} // namespace qb::app
