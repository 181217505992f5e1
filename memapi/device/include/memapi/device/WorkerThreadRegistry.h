// Process-wide list of the live worker threads of the memory server.
#pragma once

#include <cstddef>

namespace qb::mem {

class WorkerThreadHandle;

class WorkerThreadRegistry {
public:
    // [any-thread]
    static void add(WorkerThreadHandle* handle);
    // Removes every entry equal to handle. [any-thread]
    static void remove(WorkerThreadHandle* handle);
    // Handles currently listed. [any-thread]
    static size_t count();
};

} // namespace qb::mem
