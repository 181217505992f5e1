// Waiting in Qt tests for what the GUI thread does.
#pragma once

#include <functional>

namespace qb::test {

// Runs the calling thread's Qt events (deferred deletions included) until condition holds
// (true) or timeoutMs passes (false). [main-thread]
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

} // namespace qb::test
