// Waiting in Qt tests for what the GUI thread does.
#pragma once

#include <functional>

namespace qb::test {

// Runs the calling thread's Qt events (deferred deletions included) until condition holds
// (true) or timeoutMs passes (false). [main-thread]
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// What execUntilQuit gives when nothing quit the loop in time.
inline constexpr int kExecTimedOut = -99;

// Runs the application's own loop (QCoreApplication::exec), as a program runs it, until something
// quits it or timeoutMs passes: the loop's exit code, or kExecTimedOut. A quit that comes after
// the loop has ended is dropped, so that it reaches no later test. [main-thread]
int execUntilQuit(int timeoutMs = 30000);

} // namespace qb::test
