// Waiting in tests for something another thread or process does.
#pragma once

#include <functional>

namespace qb::test {

// Polls `condition` on the calling thread until it holds (true) or timeoutMs passes (false).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Threads of this process now: those told to end count until they leave their code; a joined
// thread, still listed for a moment while the kernel finishes its exit, does not.
int threadCount();

} // namespace qb::test
