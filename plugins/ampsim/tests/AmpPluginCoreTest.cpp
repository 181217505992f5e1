// The amp plug-in core between the framework and a model engine: what reaches the engine,
// the process record's paths and refusals, the meters and the tail, with a recording fake
// engine for every model and with each model's own engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ampsim/AmpParameters.h"
#include "ampsim/AmpPluginCore.h"
#include "ampsim/TKHeritageClean.h"
#include "ampsim/TKHeritageCrunch.h"
#include "ampsim/TKHeritageDrive.h"
#include "ampsim/TKHeritageLead.h"
#include "chstrip/ChStripMeters.h"
#include "framework/ParamChangeList.h"
#include "support/AmpSignals.h"
#include "support/AmpTestEffect.h"

namespace qb::test {
namespace {

using namespace ampsim;

// The fake engine and TestEffect both append to this one log, so a test can check the order of
// engine calls against host values by comparing a single vector. The log outlives each test, which
// is why SetUp clears it.
std::vector<std::string>& callLog()
{
    static std::vector<std::string> log;
    return log;
}

// Records every call the core makes.
class FakeEngine {
public:
    // The value of last is logged because it carries the core's channel decision: the index of the
    // last channel to run, 1 for stereo and 0 for mono. The write to outputs[0][0] needs at least
    // one output channel and one frame, so a record without them must be stopped before it gets
    // here.
    void process(float**, float** outputs, int32_t frames, int32_t last)
    {
        callLog().push_back("process " + std::to_string(frames) + " " + std::to_string(last));
        outputs[0][0] = 0.5f;
    }
    void processBypass(float**, float**, int32_t frames, int32_t last)
    {
        callLog().push_back("bypass " + std::to_string(frames) + " " + std::to_string(last));
    }
    void setSampleRate(double rate) { callLog().push_back("rate " + std::to_string(int(rate))); }
    void setParameter(int32_t index, int32_t value)
    {
        callLog().push_back("param " + std::to_string(index) + " " + std::to_string(value));
    }
    void setBypassTarget(double value) { callLog().push_back("target " + std::to_string(value)); }
    void startSmoothing(bool flag) { callLog().push_back(flag ? "smooth" : "unsmooth"); }
    void resetMeters() { callLog().push_back("reset"); }
    // The levels are constant and resetMeters does not touch them. A test that sees zero meters
    // after a suspend therefore knows that the core wrote the zeros itself and did not read them
    // from here.
    const float* meterLevels() const { return levels; }

    float levels[4] = { 0.5f, 0.25f, 1.0f, 0.0f };
};

// Every fake model shares the same engine type, so whatever differs between cores in these tests,
// such as the tail length or the BYPASS index, follows from kModel alone.
template <AmpModel M> struct FakeModel {
    using Engine = FakeEngine;
    static constexpr AmpModel kModel = M;
};

// An effect whose host values land in the call log.
class TestEffect : public AmpTestEffect {
public:
    TestEffect()
    {
        onHostValue = [](int32_t index, float value) {
            callLog().push_back("host " + std::to_string(index) + " " + std::to_string(value));
        };
    }
};

// A record over stereo buffers of frames samples.
struct Block {
    // Inputs are non-zero and outputs start at 9.0, a value the fake engine does not write, so an
    // untouched output can be recognised. The record points into this object, so a copy of a Block
    // would still refer to the buffers of the one it was copied from.
    explicit Block(int32_t frames, int32_t channels = 2)
        : left(size_t(frames), 0.25f)
        , right(size_t(frames), -0.25f)
        , out0(size_t(frames), 9.0f)
        , out1(size_t(frames), 9.0f)
    {
        record.inputs = inputs;
        record.outputs = outputs;
        record.inputChannels = record.outputChannels = channels;
        record.frames = frames;
    }
    // The vectors must stay declared before the pointer arrays: members are initialised in
    // declaration order, and the arrays take data() from vectors that already have their size.
    std::vector<float> left, right, out0, out1;
    float* inputs[2] = { left.data(), right.data() };
    float* outputs[2] = { out0.data(), out1.data() };
    OProcessRecord record;
};

class AmpCoreTest : public ::testing::Test {
protected:
    void SetUp() override { callLog().clear(); }
    TestEffect effect;
};

TEST_F(AmpCoreTest, TailOfEveryModelAt48k)
{
    AmpPluginCore<FakeModel<AmpModel::kLead>> lead(&effect);
    AmpPluginCore<FakeModel<AmpModel::kCrunch>> crunch(&effect);
    AmpPluginCore<FakeModel<AmpModel::kClean>> clean(&effect);
    AmpPluginCore<FakeModel<AmpModel::kDrive>> drive(&effect);
    for (OPluginCore* core : std::initializer_list<OPluginCore*> { &lead, &crunch, &clean, &drive })
        core->onSampleRate(48000.0);
    // The tail is a time per model multiplied by the rate and truncated: for lead,
    // 0.3375963866710663 s * 48000 = 16204.63, which gives 16204.
    EXPECT_EQ(lead.getTailSamples(), 16204);
    EXPECT_EQ(crunch.getTailSamples(), 34211);
    EXPECT_EQ(clean.getTailSamples(), 15960);
    EXPECT_EQ(drive.getTailSamples(), 25920);
    // No rate has been set on this core, so the tail has to come from the default of 44100.
    EXPECT_EQ(TKHeritageLead(&effect).getTailSamples(), int32_t(44100 * 0.3375963866710663));
}

TEST_F(AmpCoreTest, BypassGoesToTheCrossfadeAndOtherValuesAreTruncated)
{
    struct Row {
        int32_t index;
        float plain;
        std::vector<std::string> calls;
    };
    // Index 8 is lead's BYPASS and goes to setBypassTarget as a double, without a setParameter
    // call. Other values are cut toward zero, so 42.9 gives 42 and -3.7 gives -3. NaN becomes 0
    // and values outside int32_t stop at its limits, since a bare cast of these would be undefined
    // behaviour. Each change ends with startSmoothing(true).
    const Row rows[] = {
        { 8, 1.0f, { "target 1.000000", "smooth" } },
        { 8, 0.0f, { "target 0.000000", "smooth" } },
        { 2, 42.9f, { "param 2 42", "smooth" } },
        { 7, -3.7f, { "param 7 -3", "smooth" } },
        { 1, std::numeric_limits<float>::quiet_NaN(), { "param 1 0", "smooth" } },
        { 1, 1e20f, { "param 1 2147483647", "smooth" } },
        { 0, -std::numeric_limits<float>::infinity(), { "param 0 -2147483648", "smooth" } },
    };
    AmpPluginCore<FakeModel<AmpModel::kLead>> core(&effect);
    for (const Row& row : rows) {
        callLog().clear();
        core.onParameter(row.index, row.plain);
        EXPECT_EQ(callLog(), row.calls) << row.index << " " << row.plain;
    }
    // Each model has its own BYPASS index.
    AmpPluginCore<FakeModel<AmpModel::kClean>> clean(&effect);
    // Index 8 is an ordinary parameter for this model and reaches setParameter, while index 11 is
    // its crossfade. A BYPASS index shared between models would swap the two.
    callLog().clear();
    clean.onParameter(8, 1.0f);
    clean.onParameter(11, 1.0f);
    EXPECT_EQ(callLog(), (std::vector<std::string> { "param 8 1", "smooth", "target 1.000000", "smooth" }));
}

TEST_F(AmpCoreTest, RecordPathsAndRefusals)
{
    AmpPluginCore<FakeModel<AmpModel::kLead>> core(&effect);
    {
        // An unsupported sample size is the one refusal here that returns 999. The records further
        // down that cannot be processed return 0 and simply leave the engine alone.
        Block b(16);
        b.record.sampleSize = 1;
        EXPECT_EQ(core.process(b.record), 999);
        EXPECT_EQ(b.out0, std::vector<float>(16, 9.0f)) << "64-bit samples: nothing touched";
        EXPECT_TRUE(callLog().empty());
    }
    struct Row {
        const char* name;
        int32_t inputs, outputs, frames;
        const char* call; // nullptr: the engine is not called
    };
    // The expected last channel is min(inputs, outputs, 2) - 1. One input with two outputs gives
    // 0, six of each give 1, and zero on either side gives -1, so there is nothing to run.
    const Row rows[] = {
        { "stereo", 2, 2, 16, "process 16 1" },
        { "mono", 1, 1, 16, "process 16 0" },
        { "more outputs than inputs", 1, 2, 16, "process 16 0" },
        { "fewer outputs than inputs", 2, 1, 16, "process 16 0" },
        { "more than stereo", 6, 6, 16, "process 16 1" },
        { "no channels", 0, 0, 16, nullptr },
        { "no outputs", 2, 0, 16, nullptr },
        { "no frames", 2, 2, 0, nullptr },
        { "negative frames", 2, 2, -5, nullptr },
    };
    for (const Row& row : rows) {
        callLog().clear();
        // The buffers keep their 16 samples and two channel pointers whatever the row then claims.
        // The six-channel row therefore also relies on the core not reaching past channel 1.
        Block b(16);
        b.record.inputChannels = row.inputs;
        b.record.outputChannels = row.outputs;
        b.record.frames = row.frames;
        EXPECT_EQ(core.process(b.record), 0) << row.name;
        EXPECT_EQ(callLog(), row.call ? std::vector<std::string> { row.call } : std::vector<std::string> {})
            << row.name;
    }
    // Null buffers do nothing either.
    callLog().clear();
    OProcessRecord empty;
    // Channel and frame counts are valid here, so the missing buffers are the only reason left for
    // the core to skip the engine.
    empty.inputChannels = empty.outputChannels = 2;
    empty.frames = 64;
    EXPECT_EQ(core.process(empty), 0);
    core.processReplacing(nullptr, nullptr, 64);
    EXPECT_TRUE(callLog().empty());
}

TEST_F(AmpCoreTest, OfflineBlocksApplyTheirPointsFirstAndSilenceTakesTheBypassedPath)
{
    AmpPluginCore<FakeModel<AmpModel::kLead>> core(&effect);
    ParamChangeList points;
    // The point shows up as "host 4" ahead of a single "process 32", so the block is not split
    // where the point lies.
    points.addEntry(3, 4, 0.5f);
    Block b(32);
    b.record.mode = 2;
    b.record.parameterChanges = &points;
    core.process(b.record);
    EXPECT_EQ(callLog(), (std::vector<std::string> { "host 4 0.500000", "process 32 1" }));

    // Silent input after a silent output: the bypassed path.
    Block quiet(32);
    // Block fills its outputs with 9.0, so they have to be zeroed before updateSilenceFlags: the
    // core turns silent only when silent input follows silent output. Clearing the flags
    // afterwards brings the next block straight back to the normal path.
    std::fill(quiet.out0.begin(), quiet.out0.end(), 0.0f);
    std::fill(quiet.out1.begin(), quiet.out1.end(), 0.0f);
    quiet.record.silenceFlags = 3;
    core.updateSilenceFlags(quiet.record);
    ASSERT_TRUE(core.isSilent());
    callLog().clear();
    core.process(quiet.record);
    quiet.record.silenceFlags = 0;
    core.process(quiet.record);
    EXPECT_EQ(callLog(), (std::vector<std::string> { "bypass 32 1", "process 32 1" }));

    // A host bypass takes the same path: the model runs (BYPASS is its crossfade).
    callLog().clear();
    // The record still carries its mode and its point, so the host value is sent a second time
    // before the engine runs.
    static_cast<OPluginCore&>(core).processBypassed(b.record);
    EXPECT_EQ(callLog(), (std::vector<std::string> { "host 4 0.500000", "process 32 1" }));

    // The framework's own entries have no channel counts: mono.
    callLog().clear();
    // processSilentInput goes to the engine's processBypass without any silence flag being
    // involved, whereas processReplacing runs the model.
    core.processReplacing(b.inputs, b.outputs, 8);
    core.processSilentInput(b.inputs, b.outputs, 8);
    EXPECT_EQ(callLog(), (std::vector<std::string> { "process 8 0", "bypass 8 0" }));
}

TEST_F(AmpCoreTest, MetersAfterEachBlockAndClearedBySuspend)
{
    AmpPluginCore<FakeModel<AmpModel::kLead>> core(&effect);
    Block b(16);
    core.process(b.record);
    // Meter i shows the engine's level i after conversion by levelToMeterPosition: 0.5 gives
    // 28/34, 1.0 gives full scale and 0.0 gives 0.
    EXPECT_EQ(effect.meter(0), 28.0f / 34.0f);
    EXPECT_EQ(effect.meter(1), float(qb::chstrip::levelToMeterPosition(0.25)));
    EXPECT_EQ(effect.meter(2), 1.0f);
    EXPECT_EQ(effect.meter(3), 0.0f);

    callLog().clear();
    core.onSuspend();
    EXPECT_EQ(callLog(), std::vector<std::string> { "reset" });
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(effect.meter(i), 0.0f) << i;
}

TEST_F(AmpCoreTest, RateIsKeptForResumeAndTheTail)
{
    AmpPluginCore<FakeModel<AmpModel::kCrunch>> core(&effect);
    core.onSampleRate(96000.0);
    core.onSampleRate(0.0);
    core.onSampleRate(-44100.0);
    core.onSampleRate(std::numeric_limits<double>::quiet_NaN());
    core.onResume();
    // The first entry is the accepted 96000 and the second is onResume sending the kept rate
    // again. Zero, negative and NaN rates leave no entry, and as the log is not cleared after
    // construction, the constructor must not call the engine either.
    EXPECT_EQ(callLog(), (std::vector<std::string> { "rate 96000", "rate 96000" }));
    EXPECT_EQ(core.sampleRate(), 96000.0);
    core.setChannelCount(1, 2);
    EXPECT_EQ(core.inputCount(), 1);
    EXPECT_EQ(core.outputCount(), 2);
}

// Each model's core with its engine: the factory program, the mono layout and BYPASS.
template <class Core> class ModelCoreTest : public ::testing::Test {
protected:
    // Both cores of a test report to this one effect, so its meters hold what the core that ran
    // last has written.
    AmpTestEffect effect;
};

using ModelCores = ::testing::Types<TKHeritageLead, TKHeritageCrunch, TKHeritageClean, TKHeritageDrive>;
TYPED_TEST_SUITE(ModelCoreTest, ModelCores);

TYPED_TEST(ModelCoreTest, RunsTheModelMonoDoublesTheInputAndBypassReachesTheCrossfade)
{
    const AmpParameterSet& set = ampParameters(TypeParam::kModel);
    TypeParam stereo(&this->effect), mono(&this->effect);
    // Both cores get the same rate and the same values from program 0, with the position in the
    // list as the parameter index. Any later difference in output then comes from the channel
    // layout.
    for (TypeParam* core : { &stereo, &mono }) {
        core->onSampleRate(48000.0);
        for (size_t i = 0; i < set.parameters.size(); ++i)
            core->onParameter(int32_t(i), set.programs[0].values[i]);
    }
    // The returned callable holds the core by reference and builds a fresh record for each block,
    // so the core must outlive the runBlocks call.
    const auto through = [](TypeParam& core, int32_t channels) {
        return [&core, channels](float** i, float** o, int32_t n) {
            OProcessRecord r;
            r.inputs = i;
            r.outputs = o;
            r.inputChannels = r.outputChannels = channels;
            r.frames = n;
            core.process(r);
        };
    };
    const StereoSignal in = playedSignal(2048, 48000.0);
    // The stereo core hears the left signal on both channels. If its left output equals that of
    // the mono core sample for sample, the mono core must have fed channel 0 to both sides of the
    // model.
    const StereoSignal a = runBlocks(StereoSignal { in.left, in.left }, 256, through(stereo, 2));
    const StereoSignal b = runBlocks(in, 256, through(mono, 1));
    EXPECT_EQ(a.left, b.left);
    EXPECT_NE(a.left, in.left) << "the model changes the sound";
    EXPECT_EQ(b.right, in.right) << "the mono core leaves channel 1 alone";
    EXPECT_GT(this->effect.meter(2), 0.0f);

    // BYPASS reaches the crossfade: within 0.35 s the output is the dry signal.
    stereo.onParameter(TypeParam::kConstants.bypassIndex, 1.0f);
    StereoSignal out;
    // Eight passes of 2048 frames at 48 kHz last 0.341 s, and out keeps only the final one. That
    // pass starts after 7 * 2048 = 14336 frames, or 0.299 s, so the crossfade has to be exactly
    // dry by then for the equality below to hold.
    for (int pass = 0; pass < 8; ++pass)
        out = runBlocks(in, 256, through(stereo, 2));
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// A host buffer with a NaN or an infinity in it: the model hears silence there, so that
// block and every later one stay finite and the next played notes come out as they would
// after silence.
TYPED_TEST(ModelCoreTest, NonFiniteInputIsHeardAsSilence)
{
    const AmpParameterSet& set = ampParameters(TypeParam::kModel);
    // Neither core is rebuilt between the three bad values. Anything a NaN left behind in one of
    // them would also show up as a difference in the rounds that follow.
    TypeParam hit(&this->effect), clean(&this->effect);
    for (TypeParam* core : { &hit, &clean }) {
        core->onSampleRate(48000.0);
        for (size_t i = 0; i < set.parameters.size(); ++i)
            core->onParameter(int32_t(i), set.programs[0].values[i]);
    }
    const auto through = [](TypeParam& core) {
        return [&core](float** i, float** o, int32_t n) {
            OProcessRecord r;
            r.inputs = i;
            r.outputs = o;
            r.inputChannels = r.outputChannels = 2;
            r.frames = n;
            core.process(r);
        };
    };
    const StereoSignal played = playedSignal(4096, 48000.0);
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity() }) {
        StereoSignal spoiled = played;
        StereoSignal silenced = played;
        // With blocks of 256, frames 300 and 301 are neighbours in the second block and 777 lies
        // in the fourth. Only these samples are zeroed in the reference, so the core must replace
        // single samples and not silence the whole block.
        for (const size_t at : { size_t(300), size_t(301), size_t(777) }) {
            spoiled.left[at] = bad;
            spoiled.right[at] = bad;
            silenced.left[at] = 0.0f;
            silenced.right[at] = 0.0f;
        }
        const StereoSignal a = runBlocks(spoiled, 256, through(hit));
        const StereoSignal b = runBlocks(silenced, 256, through(clean));
        // Finiteness is checked frame by frame first, because a NaN compares unequal even to
        // itself and the vector comparison would not say where the trouble began.
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(std::isfinite(a.left[i]) && std::isfinite(a.right[i])) << bad << " frame " << i;
        }
        EXPECT_EQ(a.left, b.left) << bad;
        EXPECT_EQ(a.right, b.right) << bad;
    }
}

TEST(AmpMeterScaleTest, LevelToMeterPosition)
{
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(0.0)), 0.0f);
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(1.0)), 1.0f);
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(0.5)), 28.0f / 34.0f);
    // 0.0006 + 0.0001 is -63.1 dB, just under the first step at -63 dB, while 0.0007 + 0.0001 is
    // -61.9 dB and lights it. Negative and NaN levels read as 0, and levels above 1 stay at full
    // scale.
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(0.0006)), 0.0f);
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(0.0007)), 1.0f / 34.0f)
        << "0.0007 + 0.0001 reaches -63 dB";
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(-1.0)), 0.0f);
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(std::nan(""))), 0.0f);
    EXPECT_EQ(float(qb::chstrip::levelToMeterPosition(7.0)), 1.0f);
}

} // namespace
} // namespace qb::test
