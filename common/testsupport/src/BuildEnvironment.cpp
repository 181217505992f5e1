#include "testsupport/BuildEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qb::test {

void takeBuildEnvironment(const char* const* entries, char** argv)
{
    bool added = false;
    for (const char* const* entry = entries; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || equals == *entry)
            continue;
        const std::string name(*entry, equals);
        if (std::getenv(name.c_str()))
            continue;
        if (::setenv(name.c_str(), equals + 1, 0) != 0) {
            std::fprintf(stderr, "test: could not set %s: %s\n", name.c_str(), std::strerror(errno));
            return;
        }
        added = true;
    }
    if (!added)
        return;
    ::execv("/proc/self/exe", argv);
    std::fprintf(stderr,
        "test: could not start again with the build's environment (%s); going on without a new start\n",
        std::strerror(errno));
}

} // namespace qb::test
