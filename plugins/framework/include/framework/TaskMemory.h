#pragma once
// The process's COM task allocator, as the device link needs it: texts that the memory
// server hands out are freed with it. A plug-in module does not link the COM library (its
// bundle must load from wherever it is copied); the allocator is found in the process, where
// the memory server that made the text has loaded it. Without it the C heap serves, which is
// what the task allocator uses underneath. [any-thread]

#include <cstddef>

namespace qb::framework {

void* taskMemAlloc(std::size_t size);
void taskMemFree(void* block);
// True when the process's task allocator was found (false: the C heap serves).
bool taskMemFromProcess();

} // namespace qb::framework
