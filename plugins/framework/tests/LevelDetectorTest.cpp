#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/OLevelDetector.h"

namespace {

// Runs blocks of a constant input through the detector as a core does: one window per
// block.
double averageAfter(OLevelDetector& d, double x, int blocks, int frames = 512)
{
    for (int b = 0; b < blocks; ++b) {
        d.setWindow(frames);
        for (int i = 0; i < frames; ++i)
            d.processSample(x);
    }
    return d.getAverage();
}

struct MeterCase {
    const char* name;
    double level;
    float meter;
};

const MeterCase kMeterCases[] = {
    { "Silence", 0.0, 0.0f },
    { "NegativeZero", -0.0, 0.0f },
    { "Negative", -0.5, 0.0f },
    { "NaN", std::numeric_limits<double>::quiet_NaN(), 0.0f },
    { "BelowTheRange", 1e-3, 0.0f },
    { "JustInsideTheBottomStep", std::pow(10.0, -49.0 / 20.0), 0.02f },
    { "Minus25Decibels", std::pow(10.0, -25.0 / 20.0), 0.5f },
    { "FullScale", 1.0, 1.0f },
    { "SlightlyBelowFullScaleRoundsUp", 0.998, 1.0f },
    { "AboveFullScaleStaysAtOne", 4.0, 1.0f },
    { "Infinite", std::numeric_limits<double>::infinity(), 1.0f },
};

class MeterMapping : public testing::TestWithParam<MeterCase> { };

TEST_P(MeterMapping, TopFiftyDecibelsInOneDecibelSteps)
{
    EXPECT_EQ(meterValueFromLevel(GetParam().level), GetParam().meter);
}

INSTANTIATE_TEST_SUITE_P(Rows, MeterMapping, testing::ValuesIn(kMeterCases),
    [](const auto& info) { return std::string(info.param.name); });

class LevelDetectorRates : public testing::TestWithParam<double> { };

TEST_P(LevelDetectorRates, FullScaleConstantGivesOneAndSilenceExactlyZero)
{
    OLevelDetector d(44100.0);
    d.setSampleRate(GetParam());
    EXPECT_EQ(meterValueFromLevel(averageAfter(d, 0.0, 4)), 0.0f);
    EXPECT_EQ(d.getAverage(), 0.0);
    EXPECT_EQ(meterValueFromLevel(averageAfter(d, 1.0, 1000)), 1.0f);
    EXPECT_NEAR(d.getAverage(), 1.0, 1e-6);
    EXPECT_EQ(d.getPeak(), 1.0);
    d.reset();
    EXPECT_EQ(meterValueFromLevel(averageAfter(d, 0.0, 1)), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, LevelDetectorRates, testing::Values(44100.0, 48000.0, 96000.0),
    [](const auto& info) { return std::to_string(int(info.param)); });

TEST(LevelDetector, SmoothPeakRisesAtOnceAndFallsEightPercent)
{
    OLevelDetector d(44100.0);
    EXPECT_EQ(d.smoothPeak(1.0), 1.0);
    EXPECT_NEAR(d.smoothPeak(0.0), 0.92, 1e-15);
}

TEST(LevelDetector, NegativeSamplesCountAsPeaks)
{
    OLevelDetector d(44100.0);
    d.setWindow(2);
    d.processSample(0.1);
    EXPECT_EQ(d.processSample(-0.5), 0.5);
    EXPECT_EQ(d.getPeak(), 0.5);
}

// A meter that shows only the peak ends each window with the block's largest magnitude:
// the released peak must match the window run sample by sample, whatever the block's length
// (the running maxima go eight at a time, the rest one by one) and wherever the peak sits.
struct PeakBlockCase {
    const char* name;
    std::vector<float> samples;
};

const PeakBlockCase kPeakBlocks[] = {
    { "Empty", {} },
    { "OneNegative", { -0.25f } },
    { "PeakInTheTail", { 0.1f, -0.2f, 0.3f, 0.1f, 0.0f, 0.2f, -0.1f, 0.05f, 0.4f, -0.9f } },
    { "PeakInALaterLane", { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, -0.7f, 0.2f } },
    { "NaNPassedOver",
        { 0.3f, std::numeric_limits<float>::quiet_NaN(), -0.5f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f } },
    { "NegativeZeroAndSilence", { -0.0f, 0.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.0f } },
    { "BeyondFullScale", { 0.5f, -3.0f, 2.0f, 0.0f } },
};

class PeakBlocks : public testing::TestWithParam<PeakBlockCase> { };

TEST_P(PeakBlocks, PeakOnlyWindowMatchesTheSampleBySampleWindow)
{
    const std::vector<float>& x = GetParam().samples;
    OLevelDetector bySample(48000.0), byBlock(48000.0);
    // A high released peak first, so that the release from it shows as well.
    bySample.smoothPeak(0.8);
    byBlock.smoothPeak(0.8);
    for (int window = 0; window < 3; ++window) {
        bySample.setWindow(int32_t(x.size()));
        for (const float v : x)
            bySample.processSample(v);
        const double peak = blockPeak(x.data(), int32_t(x.size()));
        if (!x.empty()) {
            EXPECT_EQ(byBlock.processPeak(peak), bySample.getPeak()) << window;
        }
        EXPECT_EQ(byBlock.getPeak(), bySample.getPeak()) << window;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PeakBlocks, testing::ValuesIn(kPeakBlocks),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelDetector, WindowEndAnswersThePeakAndStoresTheAverage)
{
    OLevelDetector d(48000.0);
    d.setWindow(3);
    const double r1 = d.processSample(0.5);
    const double r2 = d.processSample(0.5);
    EXPECT_GT(r2, r1);
    const double last = d.processSample(0.5);
    EXPECT_EQ(last, 0.5);
    EXPECT_GT(d.getAverage(), r1);
    // Without a new window the detector keeps smoothing and the outputs stay.
    const double average = d.getAverage();
    for (int i = 0; i < 100; ++i)
        d.processSample(0.5);
    EXPECT_EQ(d.getAverage(), average);
}

TEST(LevelDetector, RateChangeRedesignsEverySection)
{
    OLevelDetector fresh(48000.0);
    fresh.setSampleRate(48000.0);
    OLevelDetector moved(44100.0);
    moved.setSampleRate(48000.0);
    EXPECT_EQ(moved.getSampleRate(), 48000.0);
    fresh.setWindow(256);
    moved.setWindow(256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(fresh.processSample(std::sin(i * 0.01)), moved.processSample(std::sin(i * 0.01))) << i;
    EXPECT_EQ(fresh.getAverage(), moved.getAverage());
}

// A block must give what the sample loop gives, bit for bit: windows that end inside a
// block, no window, empty blocks, a NaN, and the smoothers' states carried into the next
// sample.
struct BlockRunCase {
    const char* name;
    int32_t window;
    std::vector<int32_t> blocks;
};

const BlockRunCase kBlockRuns[] = {
    { "WindowEndsInsideABlock", 100, { 64, 64, 64 } },
    { "NoWindow", 0, { 37, 5 } },
    { "EmptyBlock", 8, { 0, 8, 1 } },
};

class LevelDetectorBlocks : public testing::TestWithParam<BlockRunCase> { };

TEST_P(LevelDetectorBlocks, BlockMatchesTheSampleLoop)
{
    const BlockRunCase& c = GetParam();
    std::vector<double> samples;
    for (int i = 0; i < 512; ++i)
        samples.push_back(std::sin(i * 0.37) * (i % 7 == 0 ? 1.5 : 0.3));
    samples[3] = std::numeric_limits<double>::quiet_NaN();
    samples[9] = -0.0;

    OLevelDetector reference(48000.0), block(48000.0);
    reference.setWindow(c.window);
    block.setWindow(c.window);
    int32_t at = 0;
    for (const int32_t n : c.blocks) {
        for (int32_t i = 0; i < n; ++i)
            reference.processSample(samples[size_t(at + i)]);
        block.processBlock(samples.data() + at, n);
        at += n;
        EXPECT_EQ(block.getAverage(), reference.getAverage()) << at;
        EXPECT_EQ(block.getPeak(), reference.getPeak()) << at;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(block.processSample(0.25), reference.processSample(0.25));
}

// Two detectors in one pair of lanes: each must give its own sample loop's figures, also with
// windows that end at different samples and one side's input never reaching the other.
TEST_P(LevelDetectorBlocks, PairMatchesTwoSampleLoops)
{
    const BlockRunCase& c = GetParam();
    std::vector<double> left, right;
    for (int i = 0; i < 512; ++i) {
        left.push_back(std::sin(i * 0.37) * (i % 7 == 0 ? 1.5 : 0.3));
        right.push_back(std::cos(i * 0.11) * (i % 5 == 0 ? 0.9 : 0.05));
    }
    left[3] = std::numeric_limits<double>::quiet_NaN();
    right[9] = -0.0;
    right[10] = -2.0;

    OLevelDetector refLeft(48000.0), refRight(48000.0), pairLeft(48000.0), pairRight(48000.0);
    const int32_t rightWindow = c.window > 0 ? c.window / 2 + 3 : 0;
    refLeft.setWindow(c.window);
    pairLeft.setWindow(c.window);
    refRight.setWindow(rightWindow);
    pairRight.setWindow(rightWindow);
    int32_t at = 0;
    for (const int32_t n : c.blocks) {
        for (int32_t i = 0; i < n; ++i) {
            refLeft.processSample(left[size_t(at + i)]);
            refRight.processSample(right[size_t(at + i)]);
        }
        OLevelDetector::processPair(pairLeft, left.data() + at, pairRight, right.data() + at, n);
        at += n;
        EXPECT_EQ(pairLeft.getAverage(), refLeft.getAverage()) << at;
        EXPECT_EQ(pairLeft.getPeak(), refLeft.getPeak()) << at;
        EXPECT_EQ(pairRight.getAverage(), refRight.getAverage()) << at;
        EXPECT_EQ(pairRight.getPeak(), refRight.getPeak()) << at;
    }
    EXPECT_EQ(pairLeft.processSample(0.25), refLeft.processSample(0.25));
    EXPECT_EQ(pairRight.processSample(0.25), refRight.processSample(0.25));
}

INSTANTIATE_TEST_SUITE_P(Runs, LevelDetectorBlocks, testing::ValuesIn(kBlockRuns),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
