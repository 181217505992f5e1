// The binary streamer over a host stream that stops short.

#include <gtest/gtest.h>

#include <vector>

#include "sdk/base/FStreamer.h"
#include "testhost/testsupport/FaultyStream.h"

namespace {

using namespace Kolvarden;

// Checks that byte counts come from what the stream really moved: a request for 8 bytes gives 3
// and then 0, a write of 5 gives 2, and a negative count gives 0.
TEST(StreamerTest, ACutReadOrWriteKeepsTheCountTheStreamReports)
{
    auto stream = qb::testhost::make<qb::test::FaultyStream>(std::vector<uint8> { 1, 2, 3, 4, 5, 6 });
    IBStreamer s(stream.get());
    stream->limitReads(3);
    uint8 buffer[8] = {};
    EXPECT_EQ(s.readBytes(buffer, 8), 3) << "the stream failed after three bytes";
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(s.readBytes(buffer, 8), 0);
    stream->limitWrites(2);
    EXPECT_EQ(s.writeBytes(buffer, 5), 2);
    EXPECT_EQ(s.readBytes(buffer, -1), 0);
}

} // namespace
