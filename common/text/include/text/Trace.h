// Debug traces. Discarded unless the environment variable QB318_TRACE is set to a value
// other than "" or "0" when the process first traces; then each line goes to stderr.
// Callable from any thread; lines are written whole.
#pragma once

namespace qb::text {

bool traceEnabled();
// printf-style; the text is formatted only when tracing is on.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qb::text
