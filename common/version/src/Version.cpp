/*
 * Answers a lone --version argument by printing the program name, cut after its last slash, and
 * version text.
 */
#include "version/Version.h"

#include <cstdio>
#include <cstring>

namespace qb::version {

bool answered(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0)
        return false;
    const char* slash = std::strrchr(argv[0], '/');
    std::printf("%s %s\n", slash ? slash + 1 : argv[0], text());
    return true;
}

} // namespace qb::version
