/*
 * Writes printf-style diagnostic lines to stderr when QB318_TRACE is set to something other than
 * "0" or nothing.
 */
#include "text/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace qb::text {

bool traceEnabled()
{
    // Initialised once, on the first call; later changes to the environment have no effect.
    static const bool enabled = [] {
        const char* v = std::getenv("QB318_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

void trace(const char* format, ...)
{
    if (!traceEnabled() || !format)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length it wanted, so a longer text is cut to 1023 characters.
    size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    if (len == 0 || line[len - 1] != '\n') {
        // In a full line the last character gives way to the newline.
        if (len == sizeof line - 1)
            --len;
        line[len++] = '\n';
    }
    // One write per line so that lines from several threads do not interleave.
    ssize_t ignored = ::write(STDERR_FILENO, line, len);
    (void)ignored;
}

} // namespace qb::text
