// qb318-reverb-render on generated sounds, once per build: the WAV file it writes holds every
// frame and the tail after them, finite and audible.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    EXPECT_GT(wav.frames, 22050) << "the reverb's tail follows the sound";
    EXPECT_TRUE(wav.finite);
    EXPECT_GT(wav.peak, 0.01f);
}

// An impulse shorter than the reverb: by default the file goes on until the tail has died
// away (the preset's decay one and a half times: its last 50 ms lie 60 dB under its peak),
// and --tail sets that length.
TEST_P(ReverbRender, WritesTheTailToItsEnd)
{
    qb::test::TempDir dir("reverb-tail");
    const std::string out = dir.file("out.wav");
    int status = -1;
    std::string printed = qb::test::runProgram(
        { QB_REVERB_RENDER, GetParam(), "--generate", "impulse", "--seconds", "0.2", "--rate", "44100", out },
        status);
    ASSERT_EQ(status, 0) << printed;
    std::vector<float> samples;
    qb::testhost::WavSummary wav = qb::testhost::summarizeWav(out, &samples);
    ASSERT_TRUE(wav.read) << wav.error;
    EXPECT_GT(wav.frames, 8820 + 44100) << "more than a second of tail";
    float last = 0.0f;
    for (size_t i = samples.size() - 2 * 2205; i < samples.size(); ++i)
        last = std::max(last, std::fabs(samples[i]));
    EXPECT_LT(last, wav.peak * 1e-3f);

    printed = qb::test::runProgram({ QB_REVERB_RENDER, GetParam(), "--tail", "0.5", "--generate", "impulse",
                                       "--seconds", "0.2", "--rate", "44100", out },
        status);
    ASSERT_EQ(status, 0) << printed;
    wav = qb::testhost::summarizeWav(out);
    EXPECT_EQ(wav.frames, 8820 + 22050);
}

INSTANTIATE_TEST_SUITE_P(ReverbRenderTest, ReverbRender, testing::Values("--hall", "--room", "--plate"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param + 2); });

} // namespace
