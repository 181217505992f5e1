// What ctest gives a test program, given by the program itself: run by hand (a case alone with
// --gtest_filter, under a debugger) it finds the programs, servers and data it needs as it does
// under ctest.
#pragma once

namespace qb::test {

// The variables the build names for this test program (qb_add_test's ENV and the build's
// temporary folder), "NAME=VALUE" each, ending in nullptr. qb_add_test generates it into every
// test program.
extern const char* const kBuildEnvironment[];

// Gives the process each variable of `entries` as the build names it, whatever the environment
// held (an empty value set empty), but for the few a user may rightly choose for a test (its
// display and temporary folders: BuildEnvironment.cpp lists them), which are set only where
// missing. Returns whether it changed any. A variable it cannot set is said on stderr.
bool applyBuildEnvironment(const char* const* entries);

// applyBuildEnvironment, then, when it changed any, starts the program again with them, so that
// what reads its variables only at start (a sanitizer runtime) has them too; it returns when
// nothing changed or the program could not be started again (then it says so on stderr, and the
// variables are set for the rest). Call it first thing in main.
void takeBuildEnvironment(const char* const* entries, char** argv);

} // namespace qb::test
