// qb318-reverb-render on a generated tone, once per build: the WAV file it writes holds every
// frame, finite and audible.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/WavSummary.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace {

class ReverbRender : public testing::TestWithParam<const char*> { };

TEST_P(ReverbRender, WritesEveryFrameFiniteAndAudible)
{
    qb::test::TempDir dir("reverb-render");
    const std::string out = dir.file("out.wav");
    int status = -1;
    const std::string printed = qb::test::runProgram({ QB_REVERB_RENDER, GetParam(), "--generate", "sine:440",
                                                         "--seconds", "0.5", "--rate", "44100", out },
        status);
    ASSERT_EQ(status, 0) << printed;
    const qb::testhost::WavSummary wav = qb::testhost::summarizeWav(out);
    ASSERT_TRUE(wav.read) << wav.error;
    EXPECT_TRUE(wav.floatWav);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.frames, 22050);
    EXPECT_TRUE(wav.finite);
    EXPECT_GT(wav.peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(ReverbRenderTest, ReverbRender, testing::Values("--hall", "--room", "--plate"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param + 2); });

} // namespace
