#include "testsupport/BuildEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace qb::test {
namespace {

// What a user may rightly choose for a test: the display its windows go to (to watch a GUI test
// on one's own screen, or none) and the folders its temporary files go to (a roomier or faster
// disk, a file system that takes sockets, a path short enough for them). The build's value of
// one of these only stands in where the user has none; every other variable the build names
// holds whatever the shell has, since the test asserts what follows from it (a locale, a proxy
// that must not be used, the programs it starts).
constexpr std::string_view kUsersOwn[]
    = { "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "TMPDIR", "QB318_TEST_TMP" };

bool usersOwn(std::string_view name)
{
    for (std::string_view own : kUsersOwn) {
        if (name == own)
            return true;
    }
    return false;
}

} // namespace

bool applyBuildEnvironment(const char* const* entries)
{
    bool changed = false;
    for (const char* const* entry = entries; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || equals == *entry)
            continue;
        const std::string name(*entry, equals);
        const char* value = equals + 1;
        if (const char* current = std::getenv(name.c_str());
            current && (usersOwn(name) || std::strcmp(current, value) == 0))
            continue;
        // An empty value is set empty, as the build's old `cmake -E env NAME=` did: for the proxy
        // variables, which it is given for, an empty one is no proxy.
        if (::setenv(name.c_str(), value, 1) != 0) {
            std::fprintf(stderr, "test: could not set %s: %s\n", name.c_str(), std::strerror(errno));
            continue;
        }
        changed = true;
    }
    return changed;
}

void takeBuildEnvironment(const char* const* entries, char** argv)
{
    if (!applyBuildEnvironment(entries))
        return;
    ::execv("/proc/self/exe", argv);
    std::fprintf(stderr,
        "test: could not start again with the build's environment (%s); going on without a new start\n",
        std::strerror(errno));
}

} // namespace qb::test
