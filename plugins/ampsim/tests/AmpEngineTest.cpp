// What every amp engine shares, for each of the four models at the four host rates: output
// finite and within full scale under any settings and automation, silence exactly silent and
// a tail that rings out to exact silence, the bypass landing on the dry signal, a new rate
// restarting from cleared states, the mono layout, the meters, controls outside the table,
// and a golden output per rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ampsim/VstTKHeritageClean.h"
#include "ampsim/VstTKHeritageCrunch.h"
#include "ampsim/VstTKHeritageDrive.h"
#include "ampsim/VstTKHeritageLead.h"
#include "support/AmpSignals.h"

namespace qb::test {
namespace {

using namespace ampsim;

// Per model: the factory program (the controls before BYPASS), its switch (index and
// positions), how long a loud note's tail may ring, and the golden hashes per rate, settled
// and under automation.
struct LeadModel {
    using Engine = VstTKHeritageLead;
    static constexpr const char* kName = "LEAD";
    static constexpr int32_t kProgram[] = { 0, 100, 49, 30, 80, 66, 29, 42 };
    static constexpr int32_t kSwitch = VstTKHeritageLead::kType, kSwitchPositions = 2;
    static constexpr double kTailSeconds = 7.0;
    static constexpr uint64_t kGolden[4]
        = { 0xf58d6bce2784df0bull, 0xc2d520a6ec144c79ull, 0xdf82036d01a77868ull, 0x2e002308b1846964ull };
    static constexpr uint64_t kGoldenAutomated[4]
        = { 0x9bb56e0fe67738a8ull, 0xe48a41bbda288c5bull, 0xd79f5d0bcdeceb43ull, 0x9d02ea9b1b0230e6ull };
};

struct CrunchModel {
    using Engine = VstTKHeritageCrunch;
    static constexpr const char* kName = "CRUNCH";
    static constexpr int32_t kProgram[] = { 1, 46, 53, 70, 47, 28, 47 };
    static constexpr int32_t kSwitch = VstTKHeritageCrunch::kType, kSwitchPositions = 2;
    static constexpr double kTailSeconds = 9.0; // the first valve's cathode corner is 0.78 Hz
    static constexpr uint64_t kGolden[4]
        = { 0x5a601dc14f170a7eull, 0xe771f627dbd866ceull, 0x684eebf6fb3c101eull, 0xad2c33087eacc019ull };
    static constexpr uint64_t kGoldenAutomated[4]
        = { 0x2f061111d1d42efdull, 0xe0f93244d61dbc1bull, 0x5d1695d12f194bc8ull, 0xc481c9c87672b80dull };
};

struct CleanModel {
    using Engine = VstTKHeritageClean;
    static constexpr const char* kName = "CLEAN";
    static constexpr int32_t kProgram[] = { 19, 0, 40, 50, 61, 30, 64, 50, 1, 50, 50 };
    static constexpr int32_t kSwitch = VstTKHeritageClean::kChorus, kSwitchPositions = 3;
    static constexpr double kTailSeconds = 7.0;
    static constexpr uint64_t kGolden[4]
        = { 0x006f47d823c16250ull, 0x133d2851da7ed768ull, 0xdb9a9acf94b74bb4ull, 0x14d6bf421c85105cull };
    static constexpr uint64_t kGoldenAutomated[4]
        = { 0x4e63a2ee0ab0b8d6ull, 0x291551fabfb42423ull, 0xa7c10c59354d3107ull, 0xd8ce3d417fb6cf94ull };
};

struct DriveModel {
    using Engine = VstTKHeritageDrive;
    static constexpr const char* kName = "DRIVE";
    static constexpr int32_t kProgram[] = { 3, 75, 40, 80, 50, 40, 90, 43 };
    static constexpr int32_t kSwitch = VstTKHeritageDrive::kAmpType, kSwitchPositions = 6;
    static constexpr double kTailSeconds = 7.0;
    static constexpr uint64_t kGolden[4]
        = { 0x3975280ee2c46b3aull, 0x53c5936b0fd0364full, 0xc21413e9a23b164cull, 0xb7755f08e2f90844ull };
    static constexpr uint64_t kGoldenAutomated[4]
        = { 0x974a980759d4cc0full, 0x8c18f2a1579fb00dull, 0x35935f33f6cdb95cull, 0x3849f36bd37dbac6ull };
};

template <class Model> std::unique_ptr<typename Model::Engine> engineAt(double rate)
{
    auto engine = std::make_unique<typename Model::Engine>();
    engine->setSampleRate(rate);
    for (int32_t i = 0; i < int32_t(std::size(Model::kProgram)); ++i)
        engine->setParameter(i, Model::kProgram[i]);
    // Parameters set before the rate take effect at once.
    engine->setSampleRate(rate);
    return engine;
}

template <class Engine> StereoSignal render(Engine& engine, StereoSignal in, int32_t block = 128)
{
    return runBlocks(
        std::move(in), block, [&](float** i, float** o, int32_t n) { engine.process(i, o, n, 1); });
}

void expectBounded(const StereoSignal& out, const std::string& what)
{
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << what << " frame " << i;
        ASSERT_LE(std::fabs(out.left[i]), 1.0f) << what << " frame " << i;
        ASSERT_LE(std::fabs(out.right[i]), 1.0f) << what << " frame " << i;
    }
}

template <class Model> class AmpEngineTest : public ::testing::Test {
};

struct ModelName {
    template <class Model> static std::string GetName(int) { return Model::kName; }
};

using Models = ::testing::Types<LeadModel, CrunchModel, CleanModel, DriveModel>;
using OversampledModels = ::testing::Types<LeadModel, DriveModel>;
TYPED_TEST_SUITE(AmpEngineTest, Models, ModelName);

TYPED_TEST(AmpEngineTest, FullScaleInputStaysWithinFullScale)
{
    for (const double rate : kRates) {
        SCOPED_TRACE(rate);
        auto engine = engineAt<TypeParam>(rate);
        StereoSignal loud { noiseSignal(size_t(rate / 2), 1.0f, 1),
            sineSignal(size_t(rate / 2), 82.4, rate, 1.0f) };
        const StereoSignal out = render(*engine, loud);
        expectBounded(out, "noise");
        double energy = 0.0;
        for (const float x : out.left)
            energy += double(x) * x;
        EXPECT_GT(energy, 0.0) << "the model makes sound";
    }
}

TYPED_TEST(AmpEngineTest, ContinuousAutomationStaysFiniteAndBounded)
{
    constexpr int32_t kControls = int32_t(std::size(TypeParam::kProgram));
    for (const double rate : kRates) {
        SCOPED_TRACE(rate);
        auto engine = engineAt<TypeParam>(rate);
        const StereoSignal in = playedSignal(size_t(rate), rate);
        uint32_t seed = 17;
        int32_t block = 0;
        const StereoSignal out = runBlocks(in, 64, [&](float** i, float** o, int32_t n) {
            // A new value for one control every block, over and beyond its range.
            seed = seed * 1664525u + 1013904223u;
            const int32_t index = int32_t((seed >> 8) % uint32_t(kControls));
            const int32_t value = index == TypeParam::kSwitch
                ? int32_t((seed >> 24) % uint32_t(TypeParam::kSwitchPositions + 2)) - 1
                : int32_t((seed >> 12) % 181) - 20;
            engine->setParameter(index, value);
            engine->startSmoothing(true);
            if (++block % 50 == 0) {
                engine->setBypassTarget((block / 50) % 2);
                engine->startSmoothing(true);
            }
            engine->process(i, o, n, 1);
        });
        expectBounded(out, "automation");
    }
}

// LEAD and DRIVE run their tone stage twice per sample at 48 kHz and below.
template <class Model> class OversampledEngineTest : public ::testing::Test {
};
TYPED_TEST_SUITE(OversampledEngineTest, OversampledModels, ModelName);

TYPED_TEST(OversampledEngineTest, OversamplesTheToneStageOnlyAtAndBelow48k)
{
    for (const double rate : kRates) {
        auto engine = engineAt<TypeParam>(rate);
        const double factor = rate <= 48000.0 ? 2.0 : 1.0;
        EXPECT_EQ(engine->oversampling(), factor) << rate;
        const uint64_t before = engine->toneStagePasses();
        render(*engine, playedSignal(1000, rate));
        EXPECT_EQ(engine->toneStagePasses() - before, uint64_t(1000 * factor)) << rate;
    }
}

TYPED_TEST(AmpEngineTest, SilenceStaysExactlySilent)
{
    for (const double rate : kRates) {
        auto engine = engineAt<TypeParam>(rate);
        const StereoSignal out
            = render(*engine, { std::vector<float>(size_t(rate / 4)), std::vector<float>(size_t(rate / 4)) });
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out.left[i], 0.0f) << rate << " frame " << i;
            ASSERT_EQ(out.right[i], 0.0f) << rate << " frame " << i;
        }
    }
}

TYPED_TEST(AmpEngineTest, ATailDecaysToExactSilence)
{
    // Half a second of a loud note, then silence: the slowest paths have rung out to exactly
    // 0 within seconds, with no limit cycle at the dither's level.
    for (const double rate : kRates) {
        auto engine = engineAt<TypeParam>(rate);
        const size_t frames = size_t(rate * (TypeParam::kTailSeconds + 1.0));
        StereoSignal in { sineSignal(frames, 110.0, rate, 0.5f), sineSignal(frames, 110.0, rate, 0.5f) };
        std::fill(in.left.begin() + ptrdiff_t(rate / 2), in.left.end(), 0.0f);
        std::fill(in.right.begin() + ptrdiff_t(rate / 2), in.right.end(), 0.0f);
        const StereoSignal out = render(*engine, in, 512);
        size_t lastSound = 0;
        for (size_t i = 0; i < frames; ++i) {
            if (out.left[i] != 0.0f || out.right[i] != 0.0f)
                lastSound = i;
        }
        EXPECT_GT(lastSound, size_t(rate / 2)) << rate;
        EXPECT_LT(lastSound, size_t(rate * TypeParam::kTailSeconds)) << rate << ": still sounding at the end";
    }
}

TYPED_TEST(AmpEngineTest, BypassLandsOnEachChannelsDrySignal)
{
    for (const double rate : kRates) {
        SCOPED_TRACE(rate);
        auto engine = engineAt<TypeParam>(rate);
        StereoSignal in { noiseSignal(size_t(rate), 0.5f, 3), noiseSignal(size_t(rate), 0.3f, 4) };
        engine->setBypassTarget(1.0);
        engine->startSmoothing(true);
        StereoSignal out = render(*engine, in);
        // About 35 ms of time constant, and the glide lands exactly: from 0.4 s on the
        // output is the input itself.
        for (size_t i = size_t(0.4 * rate); i < out.size(); ++i) {
            ASSERT_EQ(out.left[i], in.left[i]) << i;
            ASSERT_EQ(out.right[i], in.right[i]) << i;
        }
        EXPECT_FALSE(engine->smoothing());
        // Half-way in at 35 ms: neither dry nor wet.
        engine = engineAt<TypeParam>(rate);
        engine->setBypassTarget(1.0);
        engine->startSmoothing(true);
        out = render(*engine, in);
        const size_t at = size_t(0.035 * rate);
        EXPECT_NE(out.left[at], in.left[at]);

        // And back to the model.
        engine->setBypassTarget(0.0);
        engine->startSmoothing(true);
        const StereoSignal wet = render(*engine, in);
        EXPECT_NE(wet.left.back(), in.left.back());
        EXPECT_EQ(wet.left.back(), wet.right.back()) << "the model is mono on both sides";
    }
}

TYPED_TEST(AmpEngineTest, NewRateRestartsFromClearedStates)
{
    for (const double rate : kRates) {
        auto used = engineAt<TypeParam>(48000.0);
        render(*used, playedSignal(20000, 48000.0));
        used->setParameter(1, 100);
        used->setSampleRate(rate);
        auto fresh = engineAt<TypeParam>(rate);
        fresh->setParameter(1, 100);
        fresh->setSampleRate(rate);
        const StereoSignal a = render(*used, playedSignal(4000, rate));
        const StereoSignal b = render(*fresh, playedSignal(4000, rate));
        EXPECT_EQ(a.left, b.left) << rate;
        EXPECT_EQ(a.right, b.right) << rate;
    }
}

TYPED_TEST(AmpEngineTest, MonoLayoutHearsTwiceTheChannel)
{
    auto stereo = engineAt<TypeParam>(48000.0);
    auto mono = engineAt<TypeParam>(48000.0);
    const std::vector<float> x = playedSignal(5000, 48000.0).left;
    const StereoSignal a = render(*stereo, { x, x });
    StereoSignal b { x, std::vector<float>(x.size(), 7.0f) };
    b = runBlocks(std::move(b), 128, [&](float** i, float** o, int32_t n) { mono->process(i, o, n, 0); });
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(b.right, std::vector<float>(x.size(), 7.0f)) << "channel 1 is not touched";
}

TYPED_TEST(AmpEngineTest, MetersFollowTheSidesAndTheSilentPath)
{
    const double rate = 48000.0;
    auto engine = engineAt<TypeParam>(rate);
    StereoSignal in { sineSignal(4800, 1000.0, rate, 0.5f), sineSignal(4800, 1000.0, rate, 0.25f) };
    float* channels[2] = { in.left.data(), in.right.data() };
    engine->process(channels, channels, 4800, 1);
    const float* m = engine->meterLevels();
    EXPECT_NEAR(m[0], 0.5f, 0.005f);
    EXPECT_NEAR(m[1], 0.25f, 0.005f);
    EXPECT_GT(m[2], 0.0f);
    EXPECT_EQ(m[2], m[3]) << "one mono model on both outputs";
    // A first window rises at once to its peak: the largest output as written in place.
    float written = 0.0f;
    for (const float v : in.left)
        written = std::max(written, std::fabs(v));
    EXPECT_EQ(m[2], written);

    // Silent blocks: the outputs are left + right, the meters fall and the output meters
    // show the input detectors.
    std::vector<float> zeros(256, 0.0f), zerosR(256, 0.0f);
    float* silent[2] = { zeros.data(), zerosR.data() };
    engine->processBypass(silent, silent, 256, 1);
    m = engine->meterLevels();
    EXPECT_LT(m[0], 0.5f);
    EXPECT_EQ(m[2], m[0]);
    EXPECT_EQ(m[3], m[1]);
    for (int i = 0; i < 400; ++i)
        engine->processBypass(silent, silent, 256, 1);
    EXPECT_LT(engine->meterLevels()[0], 1.0f / 2048.0f);
    EXPECT_EQ(zeros, std::vector<float>(256, 0.0f));

    std::vector<float> left(64, 0.25f), right(64, -0.125f);
    float* both[2] = { left.data(), right.data() };
    engine->processBypass(both, both, 64, 1);
    EXPECT_EQ(left, std::vector<float>(64, 0.125f));
    EXPECT_EQ(right, std::vector<float>(64, 0.125f));

    engine->resetMeters();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine->meterLevels()[i], 0.0f);
}

TYPED_TEST(AmpEngineTest, ControlsOutsideTheTableChangeNothing)
{
    using Engine = typename TypeParam::Engine;
    auto engine = engineAt<TypeParam>(44100.0);
    std::vector<int16_t> before;
    for (int32_t i = 0; i < Engine::kControlCount; ++i)
        before.push_back(engine->control(i));
    engine->setParameter(Engine::kControlCount, 5);
    engine->setParameter(-1, 5);
    for (int32_t i = 0; i < Engine::kControlCount; ++i)
        EXPECT_EQ(engine->control(i), before[size_t(i)]) << i;
    // Cabinet numbers past the table fall back to the neutral record.
    engine->setParameter(Engine::kCabinet, 50);
    engine->setParameter(Engine::kCabinetVariant, -3);
    expectBounded(render(*engine, playedSignal(2000, 44100.0)), "cabinet 50");
    // Every position of the switch.
    for (int32_t p = 0; p < TypeParam::kSwitchPositions; ++p) {
        engine->setParameter(TypeParam::kSwitch, p);
        engine->startSmoothing(true);
        expectBounded(render(*engine, playedSignal(2000, 44100.0)), "switch " + std::to_string(p));
    }
}

// A host's automation sends a value every block, mostly the one a control holds: that value
// must sound as a fresh design of it. The twin is made to redesign each value it is sent
// (another value first, then the value).
TYPED_TEST(AmpEngineTest, AValueSentAgainSoundsAsItsDesign)
{
    constexpr int32_t kControls = int32_t(std::size(TypeParam::kProgram));
    for (const double rate : kRates) {
        auto engine = engineAt<TypeParam>(rate);
        auto twin = engineAt<TypeParam>(rate);
        const StereoSignal in = playedSignal(size_t(rate / 5), rate);
        std::vector<StereoSignal> outputs;
        for (auto* e : { engine.get(), twin.get() }) {
            int32_t block = 0;
            outputs.push_back(runBlocks(in, 32, [&](float** i, float** o, int32_t n) {
                // A slow sweep: each control steps every few blocks.
                for (int32_t c = 0; c < kControls; ++c) {
                    const int32_t value = c == TypeParam::kSwitch ? (block / 40) % TypeParam::kSwitchPositions
                                                                  : 30 + ((block + 3 * c) / 6) % 41;
                    if (e == twin.get())
                        e->setParameter(c, value + 1);
                    e->setParameter(c, value);
                }
                e->startSmoothing(true);
                ++block;
                e->process(i, o, n, 1);
            }));
        }
        EXPECT_EQ(outputs[0].left, outputs[1].left) << rate;
        EXPECT_EQ(outputs[0].right, outputs[1].right) << rate;
    }
}

// Captured outputs of the factory program; QB318_PRINT_GOLDEN=1 prints fresh values after a
// deliberate change of the model or its tables.
TYPED_TEST(AmpEngineTest, GoldenOutputPerRate)
{
    const bool print = std::getenv("QB318_PRINT_GOLDEN") != nullptr;
    for (size_t r = 0; r < std::size(kRates); ++r) {
        auto engine = engineAt<TypeParam>(kRates[r]);
        const StereoSignal out = render(*engine, playedSignal(size_t(kRates[r] / 5), kRates[r]));
        const uint64_t h = signalHash(out.left);
        if (print)
            std::printf(
                "%s %.1f 0x%016llxull\n", TypeParam::kName, kRates[r], static_cast<unsigned long long>(h));
        else
            EXPECT_EQ(h, TypeParam::kGolden[r]) << kRates[r];
    }
}

// The factory program under automation of every control at once, a new value each block of
// 64 frames (the switch steps through its positions), and the bypass moving now and then:
// every smoother glides all the time. QB318_PRINT_GOLDEN=1 prints fresh values.
TYPED_TEST(AmpEngineTest, GoldenOutputUnderAutomationPerRate)
{
    constexpr int32_t kControls = int32_t(std::size(TypeParam::kProgram));
    const bool print = std::getenv("QB318_PRINT_GOLDEN") != nullptr;
    for (size_t r = 0; r < std::size(kRates); ++r) {
        auto engine = engineAt<TypeParam>(kRates[r]);
        int32_t block = 0;
        const StereoSignal out = runBlocks(
            playedSignal(size_t(kRates[r] / 5), kRates[r]), 64, [&](float** i, float** o, int32_t n) {
                for (int32_t c = 0; c < kControls; ++c)
                    engine->setParameter(c,
                        c == TypeParam::kSwitch ? (block / 20) % TypeParam::kSwitchPositions
                                                : 20 + (block * 37 + c * 11) % 61);
                if (block % 50 == 25)
                    engine->setBypassTarget((block / 50) % 2);
                engine->startSmoothing(true);
                ++block;
                engine->process(i, o, n, 1);
            });
        const uint64_t h = signalHash(out.left) ^ (signalHash(out.right) * 31);
        if (print)
            std::printf("%s automated %.1f 0x%016llxull\n", TypeParam::kName, kRates[r],
                static_cast<unsigned long long>(h));
        else
            EXPECT_EQ(h, TypeParam::kGoldenAutomated[r]) << kRates[r];
    }
}

} // namespace
} // namespace qb::test
