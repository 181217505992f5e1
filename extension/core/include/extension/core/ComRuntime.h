#pragma once
// The process's COM runtime as the extension reaches it. The module links no library of the
// project: it uses the COM library the host process has loaded, or else the one installed
// beside the module, which it then keeps loaded. [any-thread]

#include <cstddef>

#include "com/Guid.h"
#include "com/HResult.h"
#include "com/Unknown.h"

namespace qb::extension {

// False when no COM library could be found; every call below then fails (creation answers
// REGDB_E_CLASSNOTREG, allocation null, and the task memory falls back to the C heap).
bool comAvailable();

HRESULT comInitialize();
void comUninitialize();
// CoCreateInstance of an in-process server; *out null on failure.
HRESULT comCreateInstance(const CLSID& clsid, const IID& iid, void** out);
void* taskMemAlloc(std::size_t size);
void taskMemFree(void* block);

} // namespace qb::extension
