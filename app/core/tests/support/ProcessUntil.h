// Waiting in the dialog tests for what the GUI thread does: events (deferred deletes included)
// are processed while waiting.
#pragma once

#include <functional>

namespace qb::test {

// Processes events until condition holds (true) or a generous deadline passes (false).
bool processUntil(const std::function<bool()>& condition);

} // namespace qb::test
