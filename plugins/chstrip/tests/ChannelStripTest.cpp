// The channel-strip core: compressor settings and static curve against the golden script,
// parameter intake, the block process and its meters, the bypass crossfade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "ChStripGolden.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/ChStripScales.h"
#include "chstrip/Channel_Strip.h"
#include "support/MeterRecorder.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

void applyInit1(Channel_Strip& core)
{
    const float* values = programDescriptors()->values;
    for (int32_t i = 0; i < kParamCount; ++i) {
        core.setParameter(i, values[i]);
    }
}

// Stereo or mono buffers around one core.
class Blocks {
public:
    Blocks(Channel_Strip& core, int32_t frames)
        : core_(core)
        , in_(2, std::vector<float>(frames))
        , out_(in_)
    {
        inPtr_ = { in_[0].data(), in_[1].data() };
        outPtr_ = { out_[0].data(), out_[1].data() };
    }
    std::vector<float>& in(int c) { return in_[c]; }
    std::vector<float>& out(int c) { return out_[c]; }
    void run(int32_t channelIndex)
    {
        core_.processBlock(inPtr_.data(), outPtr_.data(), frames(), channelIndex);
    }
    int32_t frames() const { return int32_t(in_[0].size()); }
    void fill(double amplitude, double frequency, double rate, int64_t& phase)
    {
        for (int32_t i = 0; i < frames(); ++i, ++phase) {
            const float v
                = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(phase) / rate));
            in_[0][i] = v;
            in_[1][i] = v;
        }
    }

private:
    Channel_Strip& core_;
    std::vector<std::vector<float>> in_;
    std::vector<std::vector<float>> out_;
    std::vector<float*> inPtr_;
    std::vector<float*> outPtr_;
};

TEST(ChannelStripTest, CompressorMatchesTheGoldenValues)
{
    for (const auto& c : golden::kCompressorCases) {
        Channel_Strip core(nullptr);
        core.setParameter(kRatio, float(c.ratio));
        core.setParameter(kDrive, float(c.drive));
        core.setParameter(kThresholdOffset, float(c.thresholdOffset));
        core.setParameter(kMakeupAmount, float(c.makeupAmount));
        core.setParameter(kKnee, float(c.knee));
        EXPECT_NEAR(core.getThreshold(), c.thresholdDb, 1e-9) << c.drive << "/" << c.thresholdOffset;
        EXPECT_NEAR(core.getMakeupTarget() / c.makeupTarget, 1.0, 1e-9) << c.drive << "/" << c.makeupAmount;
        EXPECT_NEAR(core.getCompressorCurveDb(c.inputDb), c.outputDb, 1e-4)
            << "drive " << c.drive << " offset " << c.thresholdOffset << " ratio " << c.ratio << " knee "
            << c.knee << " input " << c.inputDb;
    }
}

TEST(ChannelStripTest, ThresholdEdges)
{
    Channel_Strip core(nullptr);
    core.setParameter(kKnee, kKneeSoft);
    core.setParameter(kDrive, 0);
    core.setParameter(kThresholdOffset, 0); // -20 dB, faded out entirely by a drive of 0
    EXPECT_EQ(core.getThreshold(), 0.0);
    // A 0 dB threshold uses the hard knee: nothing below 0 dB is touched.
    EXPECT_DOUBLE_EQ(core.getCompressorCurveDb(-1.0), -1.0);
    EXPECT_DOUBLE_EQ(core.getCompressorCurveDb(-0.001), -0.001);
    core.setParameter(kRatio, 120);
    EXPECT_DOUBLE_EQ(core.getRatioTerm(), 1.0 - 1.0 / 3000.0);
    // The -6.2 dB boundary of the drive fade is continuous.
    core.setParameter(kDrive, 31);
    EXPECT_NEAR(core.getThreshold(), -26.2, 1e-12);
    core.setParameter(kDrive, 200);
    EXPECT_EQ(core.getThreshold(), -54.0);
}

TEST(ChannelStripTest, TimeConstantsScaleWithTheRate)
{
    Channel_Strip core(nullptr);
    core.setParameter(kAttack, 221);
    const double base = 1.0 / (12.49 * 0.001 * 44100.0);
    EXPECT_DOUBLE_EQ(core.getAttackCoefficient(), base);
    core.setSampleRate(96000.0);
    EXPECT_DOUBLE_EQ(core.getAttackCoefficient(), base * 44100.0 / 96000.0);
    core.setSampleRate(22050.0);
    EXPECT_DOUBLE_EQ(core.getAttackCoefficient(), base * 2.0);
    core.setParameter(kAttack, 57);
    core.setSampleRate(8000.0);
    EXPECT_EQ(core.getAttackCoefficient(), 1.0);
    EXPECT_NEAR(core.getSmoothingCoefficient(), 1.0 - std::exp(-1.0 / 80.0), 1e-15);
    core.setSampleRate(44100.0);
    EXPECT_NEAR(core.getSmoothingCoefficient(), 0.00226500469, 1e-11);
}

TEST(ChannelStripTest, RefusedRatesAndIndexesChangeNothing)
{
    Channel_Strip core(nullptr);
    applyInit1(core);
    const double eq = core.getEqResponse(1000.0, 0);
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity() }) {
        core.setSampleRate(rate);
        EXPECT_EQ(core.getSampleRate(), 44100.0);
    }
    core.setParameter(22, 5);
    core.setParameter(-1, 5);
    core.setParameter(kMidQ, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(core.getEqResponse(1000.0, 0), eq);
    // Steps outside a parameter's range are held to it: no Q of 0, no ratio of 0.
    core.setParameter(kMidG, 300);
    core.setParameter(kMidQ, 99);
    core.setParameter(kRatio, -5);
    EXPECT_TRUE(std::isfinite(core.getEqResponse(2000.0, 2)));
    EXPECT_EQ(core.getRatioTerm(), 0.0);
}

TEST(ChannelStripTest, GraphQueries)
{
    Channel_Strip core(nullptr);
    applyInit1(core);
    core.setParameter(kHighG, 240);
    core.setParameter(kMidG, 120);
    EXPECT_EQ(core.getBandFrequency(0), -1.0);
    EXPECT_EQ(core.getBandGain(4), -1.0);
    EXPECT_EQ(core.getBandFrequency(1), 100.0);
    EXPECT_EQ(core.getBandFrequency(2), 2000.0);
    EXPECT_EQ(core.getBandFrequency(3), 10000.0);
    EXPECT_NEAR(core.getBandGain(3), 6.0, 1e-12);
    EXPECT_NEAR(core.getBandGain(2), -6.0, 1e-12);
    // Above 0.48 x the rate the response holds its value there.
    EXPECT_EQ(core.getEqResponse(23000.0, 3), core.getEqResponse(0.48 * 44100.0, 3));
    EXPECT_EQ(core.getEqResponse(0.6 * 44100.0, 0), core.getEqResponse(0.48 * 44100.0, 0));
    EXPECT_NEAR(core.getEqResponse(2000.0, 2), -6.0, 1e-9);
    EXPECT_NEAR(core.getEqResponse(2000.0, 0),
        core.getEqResponse(2000.0, 1) + core.getEqResponse(2000.0, 2) + core.getEqResponse(2000.0, 3), 1e-12);
}

TEST(ChannelStripTest, SilenceStaysSilent)
{
    // Only the anti-denormal noise (below 2e-12) comes out of a silent strip, whatever the gains.
    Channel_Strip core(nullptr);
    applyInit1(core);
    core.setParameter(kTotalGain, 360);
    core.setParameter(kLowG, 360);
    Blocks blocks(core, 512);
    for (int b = 0; b < 20; ++b) {
        blocks.run(1);
        for (int c = 0; c < 2; ++c) {
            for (const float v : blocks.out(c)) {
                ASSERT_LT(std::fabs(v), 1e-9f);
            }
        }
    }
}

TEST(ChannelStripTest, UnityStripPassesTheInput)
{
    // Ratio 1:1, every gain 0 dB: once the makeup ramp and the sections' fade-in are done the
    // output is the input.
    Channel_Strip core(nullptr);
    applyInit1(core);
    core.setParameter(kRatio, 0);
    Blocks blocks(core, 512);
    int64_t phase = 0;
    for (int b = 0; b < 40; ++b) {
        blocks.fill(0.5, 440.0, 44100.0, phase);
        blocks.run(1);
    }
    for (int32_t i = 0; i < blocks.frames(); ++i) {
        EXPECT_NEAR(blocks.out(0)[i], blocks.in(0)[i], 1e-4) << i;
        EXPECT_NEAR(blocks.out(1)[i], blocks.in(1)[i], 1e-4) << i;
    }
}

TEST(ChannelStripTest, LimiterHoldsLoudInputDown)
{
    MeterRecorder meters;
    Channel_Strip core(&meters);
    applyInit1(core); // threshold -20 dB, 3000:1, makeup +10 dB
    Blocks blocks(core, 512);
    int64_t phase = 0;
    double peak = 0.0;
    for (int b = 0; b < 60; ++b) {
        blocks.fill(0.9, 1000.0, 44100.0, phase);
        blocks.run(1);
        if (b >= 40) {
            for (const float v : blocks.out(0)) {
                peak = std::max(peak, double(std::fabs(v)));
            }
        }
    }
    // A full-scale input comes out near threshold + makeup (-10 dB), far below the input.
    EXPECT_LT(peak, 0.6);
    EXPECT_GT(peak, 0.1);
    EXPECT_GT(meters.last[0], 0.3f) << "gain-reduction meter shows the reduction";
}

TEST(ChannelStripTest, BypassCrossfadesOverTenMilliseconds)
{
    MeterRecorder meters;
    Channel_Strip core(&meters);
    applyInit1(core);
    core.setParameter(kCompBypass, 1);
    core.setParameter(kEqBypass, 1);
    core.setParameter(kTotalGain, 0); // processed = dry x 10^(-18/20)
    Blocks blocks(core, 441);
    std::fill(blocks.in(0).begin(), blocks.in(0).end(), 0.5f);
    std::fill(blocks.in(1).begin(), blocks.in(1).end(), 0.5f);
    for (int b = 0; b < 20; ++b) {
        blocks.run(1);
    }
    const double wet = std::pow(10.0, -18.0 / 20.0);
    EXPECT_NEAR(blocks.out(0).back(), 0.5 * wet, 1e-6);
    core.setParameter(kBypass, 1);
    blocks.run(1); // 441 samples = one time constant
    const double m = (blocks.out(0).back() / 0.5 - wet) / (1.0 - wet);
    EXPECT_NEAR(m, 1.0 - std::exp(-1.0), 0.01);
    const int32_t pushesBefore = meters.pushes[1];
    for (int b = 0; b < 20; ++b) {
        blocks.run(1);
    }
    // The ramp ends exactly on the dry signal (plus the anti-denormal noise).
    EXPECT_NEAR(blocks.out(0).back(), 0.5, 1e-9);
    EXPECT_NEAR(blocks.out(1).back(), 0.5, 1e-9);
    EXPECT_EQ(meters.pushes[1], pushesBefore + 20) << "meters keep running while bypassed";
}

TEST(ChannelStripTest, StereoAndMonoPublishTheirMeters)
{
    MeterRecorder stereoMeters;
    Channel_Strip stereo(&stereoMeters);
    applyInit1(stereo);
    MeterRecorder monoMeters;
    Channel_Strip mono(&monoMeters, true);
    applyInit1(mono);
    Blocks s(stereo, 256);
    Blocks m(mono, 256);
    int64_t phase = 0;
    int64_t monoPhase = 0;
    for (int b = 0; b < 20; ++b) {
        s.fill(0.3, 300.0, 44100.0, phase);
        std::fill(s.in(1).begin(), s.in(1).end(), 0.0f); // right silent
        s.run(1);
        m.fill(0.3, 300.0, 44100.0, monoPhase);
        float* in[] = { m.in(0).data() };
        float* out[] = { m.out(0).data() };
        mono.processReplacing(in, out, 256);
    }
    EXPECT_EQ(stereoMeters.pushes[0], 20);
    EXPECT_EQ(stereoMeters.pushes[2], 20);
    EXPECT_GT(stereoMeters.last[1], 0.5f);
    EXPECT_LT(stereoMeters.last[2], stereoMeters.last[1]);
    EXPECT_EQ(monoMeters.pushes[0], 20);
    EXPECT_EQ(monoMeters.pushes[1], 20);
    EXPECT_EQ(monoMeters.pushes[2], 0);
    EXPECT_GT(monoMeters.last[1], 0.5f);
    EXPECT_GE(stereoMeters.last[0], 0.0f);
    EXPECT_LE(stereoMeters.last[0], 1.0f);

    stereo.suspend();
    mono.resetMeters();
    EXPECT_EQ(stereoMeters.last[0], 0.0f);
    EXPECT_EQ(stereoMeters.last[1], 0.0f);
    EXPECT_EQ(stereoMeters.last[2], 0.0f);
    EXPECT_EQ(monoMeters.last[1], 0.0f);
    EXPECT_EQ(monoMeters.pushes[2], 0);
}

TEST(ChannelStripTest, ProcessRecord)
{
    MeterRecorder meters;
    Channel_Strip core(&meters);
    std::vector<float> l(64, 0.25f), r(64, 0.25f), ol(64, 7.0f), orr(64, 7.0f);
    float* in[] = { l.data(), r.data() };
    float* out[] = { ol.data(), orr.data() };
    OProcessRecord record;
    record.inputs = in;
    record.outputs = out;
    record.inputChannels = 2;
    record.outputChannels = 2;
    record.frames = 64;
    record.sampleSize = 1;
    EXPECT_EQ(core.process(record), 999);
    EXPECT_EQ(ol[0], 7.0f);
    EXPECT_EQ(meters.pushes[0], 0);
    record.sampleSize = 0;
    record.silenceFlags = 3;
    EXPECT_EQ(core.processBypassed(record), 0);
    EXPECT_EQ(record.silenceFlags, 0u);
    EXPECT_NE(orr[63], 7.0f);
    EXPECT_EQ(meters.pushes[2], 1);
    // One input channel: mono processing, the right output untouched.
    orr.assign(64, 7.0f);
    record.inputChannels = 1;
    EXPECT_EQ(core.process(record), 0);
    EXPECT_EQ(orr[0], 7.0f);
    EXPECT_EQ(meters.pushes[2], 1);
}

// FNV-1a over the bit patterns of the samples.
void hashFloats(uint64_t& h, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
}

// Two seconds of music-like input (a low note, noise, a loud burst and a silent stretch) in
// blocks of uneven sizes, with one parameter moving every third block: every parameter in
// turn over its range, so that redesigns, crossfades and every smoother run inside blocks and
// across their edges. The stereo core also gets a mono block now and then. The hash covers
// the audio of every output channel and the meters after each block.
uint64_t goldenRun(double rate, bool monoBuild)
{
    MeterRecorder meters;
    Channel_Strip core(&meters, monoBuild);
    core.setSampleRate(rate);
    applyInit1(core);
    constexpr int32_t kSizes[] = { 256, 1, 37, 512, 100, 64, 3, 441 };
    std::vector<float> inL(512), inR(512), outL(512), outR(512);
    float* in[] = { inL.data(), inR.data() };
    float* out[] = { outL.data(), outR.data() };
    uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    uint64_t h = 1469598103934665603ull;
    const auto total = int64_t(2.0 * rate);
    int32_t parameter = 0;
    int64_t at = 0;
    for (int32_t block = 0; at < total; ++block) {
        const int32_t n = int32_t(std::min<int64_t>(kSizes[block % std::size(kSizes)], total - at));
        for (int32_t i = 0; i < n; ++i) {
            const double t = double(at + i) / rate;
            const double level = t < 0.6 ? 0.3 : t < 0.9 ? 1.2 : t < 1.3 ? 0.05 : t < 1.6 ? 0.0 : 0.5;
            const double noise = double(next()) / double(1u << 24) - 0.5;
            inL[size_t(i)] = float(level * (std::sin(2.0 * std::numbers::pi * 110.0 * t) + 0.4 * noise));
            inR[size_t(i)] = float(level * (std::sin(2.0 * std::numbers::pi * 165.0 * t) - 0.3 * noise));
        }
        if (block % 3 == 0) {
            const auto& d = parameterDescriptors()[parameter];
            core.setParameter(parameter, d.min + float(next() % uint32_t(d.max - d.min + 1.0f)));
            parameter = (parameter + 1) % kParamCount;
        }
        const bool stereo = !monoBuild && block % 11 != 5;
        core.processBlock(in, out, n, stereo ? 1 : 0);
        hashFloats(h, outL.data(), size_t(n));
        if (stereo)
            hashFloats(h, outR.data(), size_t(n));
        hashFloats(h, meters.last.data(), meters.last.size());
        at += n;
    }
    return h;
}

// Captured outputs; QB318_PRINT_GOLDEN=1 prints fresh values after a deliberate change of the
// model. A faster block process must leave every bit as it was.
TEST(ChannelStripTest, GoldenOutputPerRateAndBuild)
{
    struct Golden {
        double rate;
        bool mono;
        uint64_t hash;
    };
    static constexpr Golden kGolden[] = {
        { 44100.0, false, 0x8c1783a3f9fe0833ull },
        { 44100.0, true, 0x6fa6f2f3c1cc4788ull },
        { 48000.0, false, 0x806aa587bca2db7bull },
        { 48000.0, true, 0xa45725543841bef8ull },
        { 96000.0, false, 0xe95bab83b1840cfeull },
        { 96000.0, true, 0xad49c8bfbbb3469cull },
    };
    const bool print = std::getenv("QB318_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : kGolden) {
        const uint64_t h = goldenRun(g.rate, g.mono);
        if (print)
            std::printf("{ %.1f, %s, 0x%016llxull },\n", g.rate, g.mono ? "true" : "false",
                static_cast<unsigned long long>(h));
        else
            EXPECT_EQ(h, g.hash) << g.rate << (g.mono ? " mono" : " stereo");
    }
}

// Random parameter changes while random, silent and extreme blocks run: the output stays
// finite and bounded, and silence stays (nearly) silent without subnormal samples.
TEST(ChannelStripTest, BlocksStayFiniteBoundedAndSilent)
{
    std::mt19937 rng(1234);
    for (const double rate : { 44100.0, 96000.0, 192000.0 }) {
        for (const bool monoBuild : { false, true }) {
            Channel_Strip core(nullptr, monoBuild);
            core.setSampleRate(rate);
            applyInit1(core);
            Blocks blocks(core, 128);
            const int32_t channelIndex = monoBuild ? 0 : 1;
            for (int b = 0; b < 400; ++b) {
                const int kind = b % 4;
                for (int c = 0; c < 2; ++c) {
                    for (auto& v : blocks.in(c)) {
                        v = kind == 0   ? std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng)
                            : kind == 1 ? ((rng() & 1) ? 1.0f : -1.0f)
                                        : 0.0f;
                    }
                }
                // A few parameters at random steps of their ranges.
                for (int k = 0; k < 3; ++k) {
                    const int32_t index = int32_t(rng() % kParamCount);
                    const auto& d = parameterDescriptors()[index];
                    const float step
                        = std::floor(std::uniform_real_distribution<float>(d.min, d.max + 0.999f)(rng));
                    core.setParameter(index, step);
                }
                blocks.run(channelIndex);
                for (int c = 0; c < (monoBuild ? 1 : 2); ++c) {
                    for (const float v : blocks.out(c)) {
                        ASSERT_TRUE(std::isfinite(v)) << rate << " block " << b;
                        // 18 dB total gain, 18 dB EQ bands and makeup: well below 1000.
                        ASSERT_LT(std::fabs(v), 1000.0f) << rate << " block " << b;
                    }
                }
            }
            // Long silence after all that: the tails die away to the noise floor, never to
            // subnormal numbers.
            core.setParameter(kBypass, 0);
            for (int c = 0; c < 2; ++c) {
                std::fill(blocks.in(c).begin(), blocks.in(c).end(), 0.0f);
            }
            for (int b = 0; b < int(rate / 128.0 * 3.0); ++b) {
                blocks.run(channelIndex);
            }
            for (int c = 0; c < (monoBuild ? 1 : 2); ++c) {
                for (const float v : blocks.out(c)) {
                    EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL);
                    EXPECT_LT(std::fabs(v), 1e-6f) << rate;
                }
            }
        }
    }
}

// A host buffer with a NaN or an infinity in it: the strip hears silence there, so that
// block and every later one stay finite and equal what the buffer with silence there gives.
TEST(ChannelStripTest, NonFiniteInputIsHeardAsSilence)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity() }) {
        Channel_Strip hit(nullptr, false), clean(nullptr, false);
        for (Channel_Strip* core : { &hit, &clean }) {
            core->setSampleRate(48000.0);
            applyInit1(*core);
        }
        Blocks a(hit, 256), b(clean, 256);
        int64_t phaseA = 0, phaseB = 0;
        for (int block = 0; block < 40; ++block) {
            a.fill(0.5, 440.0, 48000.0, phaseA);
            b.fill(0.5, 440.0, 48000.0, phaseB);
            if (block == 3) {
                for (const size_t at : { size_t(10), size_t(11), size_t(200) }) {
                    a.in(0)[at] = a.in(1)[at] = bad;
                    b.in(0)[at] = b.in(1)[at] = 0.0f;
                }
            }
            a.run(1);
            b.run(1);
            for (int c = 0; c < 2; ++c) {
                for (const float v : a.out(c))
                    ASSERT_TRUE(std::isfinite(v)) << bad << " block " << block;
                ASSERT_EQ(a.out(c), b.out(c)) << bad << " block " << block;
            }
        }
        EXPECT_GT(std::fabs(a.out(0)[100]) + std::fabs(a.out(0)[101]), 1e-3f)
            << "the strip still passes sound";
    }
}

} // namespace
} // namespace qb::test
