// What ctest gives a test program, given by the program itself: run by hand (a case alone with
// --gtest_filter, under a debugger) it finds the programs, servers and data it needs as it does
// under ctest.
#pragma once

namespace qb::test {

// The variables the build names for this test program (qb_add_test's ENV and the build's
// temporary folder), "NAME=VALUE" each, ending in nullptr. qb_add_test generates it into every
// test program.
extern const char* const kBuildEnvironment[];

// Sets each variable of `entries` that the environment lacks (one already set, by the user or by
// ctest, stays as it is). When it set any, it starts the program again with them, so that what
// reads its variables only at start (a sanitizer runtime) has them too; it returns when nothing was
// missing or the program could not be started again (then it says so on stderr, and the variables
// are set for the rest). Call it first thing in main.
void takeBuildEnvironment(const char* const* entries, char** argv);

} // namespace qb::test
