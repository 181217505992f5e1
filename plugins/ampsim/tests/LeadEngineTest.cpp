// The LEAD engine at the four host rates: where it oversamples, that its output stays
// finite and within full scale under any settings and automation, that silence stays
// exactly silent, that the bypass lands on the dry signal, and its meters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ampsim/VstTKHeritageLead.h"
#include "support/AmpSignals.h"

namespace qb::test {
namespace {

using ampsim::VstTKHeritageLead;

// Code in this unnamed namespace finds this array before the one of the same name in AmpSignals.h.
// Both hold the same four rates, but a change to one does not reach the other.
constexpr double kRates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };

// The factory programs' values for TYPE .. OUTPUT.
constexpr int32_t kInitProgram[] = { 0, 100, 49, 30, 80, 66, 29, 42 };

// The rate is set twice: first so that the engine has one while the eight program values go in,
// then again so that rendering starts from those values instead of gliding towards them.
std::unique_ptr<VstTKHeritageLead> leadAt(double rate)
{
    auto engine = std::make_unique<VstTKHeritageLead>();
    engine->setSampleRate(rate);
    for (int32_t i = 0; i < 8; ++i)
        engine->setParameter(i, kInitProgram[i]);
    // Parameters set before the rate take effect at once.
    engine->setSampleRate(rate);
    return engine;
}

// The signal is a copy, processed in place and returned. The engine keeps its state between calls,
// so a second render continues where the first ended. The final argument 1 picks the stereo
// layout; the mono test passes 0.
StereoSignal render(VstTKHeritageLead& engine, StereoSignal in, int32_t block = 128)
{
    return runBlocks(
        std::move(in), block, [&](float** i, float** o, int32_t n) { engine.process(i, o, n, 1); });
}

// A failed ASSERT leaves only this helper, at the first bad frame; the calling test goes on.
void expectBounded(const StereoSignal& out, const std::string& what)
{
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << what << " frame " << i;
        ASSERT_LE(std::fabs(out.left[i]), 1.0f) << what << " frame " << i;
        ASSERT_LE(std::fabs(out.right[i]), 1.0f) << what << " frame " << i;
    }
}

// The parameter is the host rate. The instantiation further down runs each TEST_P of this fixture
// once per entry of kRates.
class LeadRateTest : public ::testing::TestWithParam<double> { };

TEST_P(LeadRateTest, OversamplesTheToneStageOnlyAtAndBelow48k)
{
    const double rate = GetParam();
    auto engine = leadAt(rate);
    const double factor = rate <= 48000.0 ? 2.0 : 1.0;
    EXPECT_EQ(engine->oversampling(), factor);
    // The counter is compared as a difference, so passes made before the render do not count. The
    // stage runs once per inner frame and not per channel: 1000 frames make 2000 passes at 48 kHz
    // and 1000 at 96 kHz.
    const uint64_t before = engine->toneStagePasses();
    render(*engine, playedSignal(1000, rate));
    EXPECT_EQ(engine->toneStagePasses() - before, uint64_t(1000 * factor));
}

TEST_P(LeadRateTest, FullScaleInputStaysWithinFullScale)
{
    const double rate = GetParam();
    auto engine = leadAt(rate);
    StereoSignal loud { noiseSignal(size_t(rate / 2), 1.0f, 1),
        sineSignal(size_t(rate / 2), 82.4, rate, 1.0f) };
    const StereoSignal out = render(*engine, loud);
    expectBounded(out, "noise");
    // A mute engine would also pass the bound above, so the output must carry some energy.
    double energy = 0.0;
    for (const float x : out.left)
        energy += double(x) * x;
    EXPECT_GT(energy, 0.0) << "the model makes sound";
}

TEST_P(LeadRateTest, ContinuousAutomationStaysFiniteAndBounded)
{
    const double rate = GetParam();
    auto engine = leadAt(rate);
    const StereoSignal in = playedSignal(size_t(rate), rate);
    // A fixed seed makes the sequence of settings the same on each run, so a failure can be
    // repeated.
    uint32_t seed = 17;
    int32_t block = 0;
    const StereoSignal out = runBlocks(in, 64, [&](float** i, float** o, int32_t n) {
        // A new value for one control every block, over and beyond its range.
        seed = seed * 1664525u + 1013904223u;
        const int32_t index = int32_t((seed >> 8) % 8);
        // TYPE gets 0 or 1. Other controls get 0..180 minus 20, that is -20..160, so values below
        // 0 and above 100 occur as well.
        const int32_t value = index == 0 ? int32_t(seed >> 28) % 2 : int32_t((seed >> 12) % 181) - 20;
        engine->setParameter(index, value);
        engine->startSmoothing(true);
        // Each 50th block, or 3200 frames, flips the bypass: block 50 turns it on, block 100 off
        // again.
        if (++block % 50 == 0) {
            engine->setBypassTarget((block / 50) % 2);
            engine->startSmoothing(true);
        }
        engine->process(i, o, n, 1);
    });
    expectBounded(out, "automation");
}

TEST_P(LeadRateTest, SilenceStaysExactlySilent)
{
    const double rate = GetParam();
    auto engine = leadAt(rate);
    const StereoSignal out
        = render(*engine, { std::vector<float>(size_t(rate / 4)), std::vector<float>(size_t(rate / 4)) });
    for (size_t i = 0; i < out.size(); ++i) {
        // The comparison is exact, so even the faintest offset or noise added by a stage fails
        // here.
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
}

TEST_P(LeadRateTest, ATailDecaysToExactSilence)
{
    // Half a second of a loud note, then silence: the slowest path (the 1 Hz tracker) has
    // rung out to exactly 0 within seconds, with no limit cycle at the dither's level.
    const double rate = GetParam();
    auto engine = leadAt(rate);
    const size_t frames = size_t(rate * 8);
    StereoSignal in { sineSignal(frames, 110.0, rate, 0.5f), sineSignal(frames, 110.0, rate, 0.5f) };
    std::fill(in.left.begin() + ptrdiff_t(rate / 2), in.left.end(), 0.0f);
    std::fill(in.right.begin() + ptrdiff_t(rate / 2), in.right.end(), 0.0f);
    const StereoSignal out = render(*engine, in);
    // Index of the last frame where either side is not exactly zero.
    size_t lastSound = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (out.left[i] != 0.0f || out.right[i] != 0.0f)
            lastSound = i;
    }
    // Sound must outlast the note's end at 0.5 s, which also rules out a mute engine, and the last
    // of the eight seconds must be all zeros. At 44.1 kHz the final sound lies between frames
    // 22050 and 308700.
    EXPECT_GT(lastSound, size_t(rate / 2));
    EXPECT_LT(lastSound, size_t(rate * 7)) << "still sounding at the end";
}

TEST_P(LeadRateTest, BypassLandsOnEachChannelsDrySignal)
{
    const double rate = GetParam();
    auto engine = leadAt(rate);
    // Different noise on each side tells the dry channels apart; a mono sum sent to both would
    // fail.
    StereoSignal in { noiseSignal(size_t(rate), 0.5f, 3), noiseSignal(size_t(rate), 0.3f, 4) };
    engine->setBypassTarget(1.0);
    engine->startSmoothing(true);
    StereoSignal out = render(*engine, in);
    // About 35 ms of time constant, and the glide lands exactly: from 0.4 s on the output
    // is the input itself.
    for (size_t i = size_t(0.4 * rate); i < out.size(); ++i) {
        // After 0.4 s, some 11 time constants, a purely exponential glide would still leave about
        // 0.00001 of the model in the mix. Exact equality therefore needs the glide to end on its
        // target.
        ASSERT_EQ(out.left[i], in.left[i]) << i;
        ASSERT_EQ(out.right[i], in.right[i]) << i;
    }
    EXPECT_FALSE(engine->smoothing());
    // Half-way in at 35 ms: neither dry nor wet.
    engine = leadAt(rate);
    engine->setBypassTarget(1.0);
    engine->startSmoothing(true);
    out = render(*engine, in);
    const size_t at = size_t(0.035 * rate);
    EXPECT_NE(out.left[at], in.left[at]);

    // And back to the model.
    engine->setBypassTarget(0.0);
    // The engine has rendered a full second towards bypass by now, so this glide starts from the
    // dry signal.
    engine->startSmoothing(true);
    const StereoSignal wet = render(*engine, in);
    EXPECT_NE(wet.left.back(), in.left.back());
    EXPECT_EQ(wet.left.back(), wet.right.back()) << "the model is mono on both sides";
}

TEST_P(LeadRateTest, NewRateRestartsFromClearedStates)
{
    const double rate = GetParam();
    auto used = leadAt(48000.0);
    render(*used, playedSignal(20000, 48000.0));
    // The fresh engine keeps the factory value, so the value set here has to equal the program's
    // entry for this control, or the two would play different settings.
    used->setParameter(VstTKHeritageLead::kGain, 100);
    // One of the rates is 48000 itself, so setting an unchanged rate must clear the states too.
    // The second call in leadAt sets an unchanged rate as well.
    used->setSampleRate(rate);
    auto fresh = leadAt(rate);
    const StereoSignal a = render(*used, playedSignal(4000, rate));
    const StereoSignal b = render(*fresh, playedSignal(4000, rate));
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

// Test name suffixes may hold only letters, digits and underscores, so the rate is cut to an
// integer, such as 44100.
INSTANTIATE_TEST_SUITE_P(Rates, LeadRateTest, ::testing::ValuesIn(kRates),
    [](const auto& info) { return std::to_string(int(info.param)); });

TEST(LeadEngineTest, MonoLayoutHearsTwiceTheChannel)
{
    auto stereo = leadAt(48000.0);
    auto mono = leadAt(48000.0);
    const std::vector<float> x = playedSignal(5000, 48000.0).left;
    const StereoSignal a = render(*stereo, { x, x });
    // The 7.0 in the second channel is a marker: it would alter the output if the mono layout read
    // that channel, and would be overwritten if it wrote there.
    StereoSignal b { x, std::vector<float>(x.size(), 7.0f) };
    b = runBlocks(std::move(b), 128, [&](float** i, float** o, int32_t n) { mono->process(i, o, n, 0); });
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(b.right, std::vector<float>(x.size(), 7.0f)) << "channel 1 is not touched";
}

TEST(LeadEngineTest, MetersFollowTheSidesAndTheSilentPath)
{
    const double rate = 48000.0;
    auto engine = leadAt(rate);
    StereoSignal in { sineSignal(4800, 1000.0, rate, 0.5f), sineSignal(4800, 1000.0, rate, 0.25f) };
    float* channels[2] = { in.left.data(), in.right.data() };
    engine->process(channels, channels, 4800, 1);
    const float* m = engine->meterLevels();
    // Meters 0 and 1 show the input peaks, although the output overwrites the same buffers.
    EXPECT_NEAR(m[0], 0.5f, 0.005f);
    EXPECT_NEAR(m[1], 0.25f, 0.005f);
    EXPECT_GT(m[2], 0.0f);
    EXPECT_EQ(m[2], m[3]) << "one mono model on both outputs";

    // Silent blocks: the outputs are left + right, the meters fall and the output meters show
    // the input detectors.
    std::vector<float> zeros(256, 0.0f), zerosR(256, 0.0f);
    float* silent[2] = { zeros.data(), zerosR.data() };
    engine->processBypass(silent, silent, 256, 1);
    m = engine->meterLevels();
    EXPECT_LT(m[0], 0.5f);
    EXPECT_EQ(m[2], m[0]);
    EXPECT_EQ(m[3], m[1]);
    // 400 blocks of 256 frames are about 2.1 s, in which the meter must fall from 0.5 to below
    // 1/2048, some 60 dB.
    for (int i = 0; i < 400; ++i)
        engine->processBypass(silent, silent, 256, 1);
    EXPECT_LT(engine->meterLevels()[0], 1.0f / 2048.0f);
    EXPECT_EQ(zeros, std::vector<float>(256, 0.0f));

    // 0.25 and -0.125 sum to 0.125 without rounding, so exact comparison is valid.
    std::vector<float> left(64, 0.25f), right(64, -0.125f);
    float* both[2] = { left.data(), right.data() };
    engine->processBypass(both, both, 64, 1);
    EXPECT_EQ(left, std::vector<float>(64, 0.125f));
    EXPECT_EQ(right, std::vector<float>(64, 0.125f));

    engine->resetMeters();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine->meterLevels()[i], 0.0f);
}

TEST(LeadEngineTest, ControlsOutsideTheTableChangeNothing)
{
    auto engine = leadAt(44100.0);
    // The value 5 serves as a marker, which works only while no control holds 5 to begin with.
    engine->setParameter(13, 5);
    engine->setParameter(-1, 5);
    for (int32_t i = 0; i < VstTKHeritageLead::kControlCount; ++i)
        EXPECT_NE(engine->control(i), 5) << i;
    // Cabinet numbers past the table fall back to the neutral record.
    engine->setParameter(VstTKHeritageLead::kCabinet, 50);
    engine->setParameter(VstTKHeritageLead::kCabinetVariant, -3);
    expectBounded(render(*engine, playedSignal(2000, 44100.0)), "cabinet 50");
    engine->setParameter(VstTKHeritageLead::kType, 1);
    engine->startSmoothing(true);
    expectBounded(render(*engine, playedSignal(2000, 44100.0)), "low");
}

// Captured outputs of the factory program; QB318_PRINT_GOLDEN=1 prints fresh values after a
// deliberate change of the model or its tables.
TEST(LeadEngineTest, GoldenOutputPerRate)
{
    struct Golden {
        double rate;
        uint64_t hash;
    };
    const Golden golden[] = {
        { 44100.0, 0xf58d6bce2784df0bull },
        { 48000.0, 0xc2d520a6ec144c79ull },
        { 88200.0, 0xdf82036d01a77868ull },
        { 96000.0, 0x2e002308b1846964ull },
    };
    // Any value of the variable, even an empty one, switches to printing, and then no hash is
    // checked.
    const bool print = std::getenv("QB318_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : golden) {
        auto engine = leadAt(g.rate);
        const StereoSignal out = render(*engine, playedSignal(size_t(g.rate / 5), g.rate));
        // The hash covers the exact bits of each sample, so a change in the last bit of a single
        // one fails. The left side is enough because the model is mono.
        const uint64_t h = signalHash(out.left);
        if (print)
            std::printf("        {%.1f, 0x%016llxull},\n", g.rate, static_cast<unsigned long long>(h));
        else
            EXPECT_EQ(h, g.hash) << g.rate;
    }
}

} // namespace
} // namespace qb::test
