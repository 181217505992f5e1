#pragma once
// The registry of thread-local slots, shared by FThreadLocal and FThread.

namespace qb::extension::detail {

// Releases the calling thread's object in every registered slot; FThread calls it as its
// thread ends. [any-thread]
void releaseThreadLocals();

} // namespace qb::extension::detail
