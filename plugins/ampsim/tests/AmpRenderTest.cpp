// qb318-amp-render on a generated tone, once per model: the WAV file it writes holds every
// frame and the model's tail after them, finite and audible; a peak at full scale is warned of.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/WavSummary.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace {

class AmpRender : public testing::TestWithParam<const char*> { };

TEST_P(AmpRender, WritesEveryFrameFiniteAndAudible)
{
    qb::test::TempDir dir("amp-render");
    const std::string out = dir.file("out.wav");
    int status = -1;
    const std::string printed = qb::test::runProgram(
        { QB_AMP_RENDER, GetParam(), "--generate", "sine:440", "--seconds", "0.5", "--rate", "44100", out },
        status);
    ASSERT_EQ(status, 0) << printed;
    const qb::testhost::WavSummary wav = qb::testhost::summarizeWav(out);
    ASSERT_TRUE(wav.read) << wav.error;
    EXPECT_TRUE(wav.floatWav);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_GT(wav.frames, 22050) << "the model's tail follows the sound";
    EXPECT_TRUE(wav.finite);
    EXPECT_GT(wav.peak, 0.01f);
}

// The models clip inside and hold a loud output at full scale exactly: such a peak is warned
// of as a clip, since a fixed-point copy of the file clips it.
TEST(AmpRenderTest, APeakAtFullScaleIsWarned)
{
    qb::test::TempDir dir("amp-render");
    const std::string out = dir.file("loud.wav");
    int status = -1;
    const std::string printed = qb::test::runProgram(
        { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", QB_AMP_RENDER, "--lead", "--step", "OUTPUT=127",
            "--step", "MASTER=100", "--generate", "sine:110", "--seconds", "0.2", out },
        status);
    ASSERT_EQ(status, 0) << printed;
    const qb::testhost::WavSummary wav = qb::testhost::summarizeWav(out);
    ASSERT_TRUE(wav.read) << wav.error;
    ASSERT_EQ(wav.peak, 1.0f);
    EXPECT_NE(printed.find("warning: " + out + " clips: peak +0.0 dBFS"), std::string::npos) << printed;
    EXPECT_NE(printed.find("samples at or above 0 dBFS"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(AmpRenderTest, AmpRender,
    testing::Values("--clean", "--crunch", "--lead", "--drive"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param + 2); });

} // namespace
