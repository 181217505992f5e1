#pragma once
// How long a program waits for another process (the holder of a lock, a program it runs): a
// bound that the environment may change, for a slow machine, or for a test that shows what
// happens at the bound without waiting long.

#include <cstdlib>

namespace qb::osal {

// The whole number of seconds from 1 to 86400 that the environment variable holds, else
// fallback. [any-thread]
inline int waitLimitSeconds(const char* variable, int fallback)
{
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return fallback;
    long seconds = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return fallback;
        seconds = seconds * 10 + (*c - '0');
        if (seconds > 86400)
            return fallback;
    }
    return seconds >= 1 ? int(seconds) : fallback;
}

} // namespace qb::osal
