// Takes the variables below as a test program takes those the build names for it, then prints
// what it was last started with (/proc/self/environ: a variable only set in the process does not
// show there), one "NAME=VALUE" or "NAME unset" a line, and how many times it started.
#include "testsupport/BuildEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kNamed[] = { "LC_ALL=de_DE.UTF-8", "http_proxy=", "no_proxy=*", "DISPLAY=:99",
    "TMPDIR=/build/tmp", "QB318_TEST_TMP=/build/test-tmp", nullptr };
const char* const kShown[]
    = { "LC_ALL", "LANG", "http_proxy", "no_proxy", "DISPLAY", "TMPDIR", "QB318_TEST_TMP" };
constexpr const char* kStarts = "QB318_PROBE_STARTS";

} // namespace

int main(int, char** argv)
{
    const char* starts = std::getenv(kStarts);
    ::setenv(kStarts, std::to_string(starts ? std::atoi(starts) + 1 : 1).c_str(), 1);
    qb::test::takeBuildEnvironment(kNamed, argv);

    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : kShown) {
        const std::string prefix = std::string(name) + "=";
        std::string line = std::string(name) + " unset";
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\0', at);
            const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (entry.compare(0, prefix.size(), prefix) == 0)
                line = entry;
            at = end == std::string::npos ? all.size() : end + 1;
        }
        std::printf("%s\n", line.c_str());
    }
    std::printf("starts=%s\n", std::getenv(kStarts));
    return 0;
}
