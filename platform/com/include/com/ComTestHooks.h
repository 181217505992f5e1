// Diagnostics for tests: not used by production code.
#pragma once

#include <cstdint>

#include "com/ComApi.h"

// Task-allocator blocks currently allocated and not freed, process-wide.
QB_COM_API int64_t CoTaskMemLiveBlocks();
// This thread's count of unbalanced CoInitialize(Ex) calls.
QB_COM_API int CoInitializeDepth();
