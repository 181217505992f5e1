/*
 * Checks that trace output appears on stderr only when QB318_TRACE asks for it, and that each
 * message ends in one newline.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "text/Trace.h"

using namespace qb::text;

namespace {

// One message brings its own newline and one does not; both must come out as a single line.
void traceTwice()
{
    trace("MemAPI:: AddRef() yields:%ld \n", 2L);
    trace("no newline %s", "here");
}

// The switch is read once per process, so each setting runs in a child.
TEST(TraceDeathTest, WritesToStderrOnlyWhenAsked)
{
    // This style starts the test program anew for each child, so the cached switch is not
    // inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QB318_TRACE", "1", 1);
            traceTwice();
            std::exit(traceEnabled() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "MemAPI:: AddRef\\(\\) yields:2 \nno newline here\n");
    // The anchors make sure that nothing but "end" was written.
    EXPECT_EXIT(
        {
            setenv("QB318_TRACE", "0", 1);
            traceTwice();
            std::fputs("end", stderr);
            std::exit(traceEnabled() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "^end$");
}

} // namespace
