/*
 * Drives a toy effect through the framework's public calls and checks the outcome mainly by
 * comparing a shared text log with the expected lines, so the order of calls is tested along with
 * their effects. Each test builds a ToyInstance, which wires effect, core, storage and link
 * together, and usually clears the log afterwards so that only the action under test is recorded.
 * Audio goes through Block, which owns the sample buffers and the point list and hands the effect
 * a record pointing at them. The toy's configuration and the log are globals, so the fixtures
 * reset both before a test builds its instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/FrameworkGlobals.h"
#include "framework/OMidiEvent.h"
#include "framework/OVuBuffer.h"
#include "framework/ParamChangeList.h"
#include "framework/testsupport/ToyEffect.h"

namespace {

using Log = std::vector<std::string>;

// Two channels of 64 frames through the toy effect, as the component adapter drives it.
class Block {
public:
    static constexpr int32_t kFrames = 64;

    // Every input sample gets the same level, while the outputs start at -9, a value none of these
    // tests expects the effect to write. An output sample that still reads -9 after a block was
    // therefore left alone.
    explicit Block(float level = 0.0f)
    {
        for (auto& ch : in)
            ch.assign(kFrames, level);
        for (auto& ch : out)
            ch.assign(kFrames, -9.0f);
        for (int c = 0; c < 2; ++c) {
            inPtr[c] = in[c].data();
            outPtr[c] = out[c].data();
        }
        // The record refers to the pointer arrays and the point list inside this object. A copied
        // Block would carry a record that still points into the source object, so build one where
        // it is used and keep it alive for the whole call.
        record.inputs = inPtr;
        record.outputs = outPtr;
        record.inputChannels = record.outputChannels = 2;
        record.frames = kFrames;
        record.parameterChanges = &points;
    }
    // process then processEnd, as one host process call.
    int32_t run(OEffect& effect)
    {
        // The result of process is kept until processEnd has run, so a caller sees the status of
        // the audio call while the end-of-block work is done as well.
        const int32_t result = effect.process(record);
        effect.processEnd(record);
        return result;
    }

    std::vector<float> in[2];
    std::vector<float> out[2];
    float* inPtr[2] = {};
    float* outPtr[2] = {};
    ParamChangeList points;
    OProcessRecord record;
};

// Starts every test from the default toy and an empty call log.
template <typename Base> class ToyFixture : public Base {
protected:
    void SetUp() override
    {
        // Both objects outlive a single test. Without this reset, the layout, meters or MIDI
        // choice of a variant test would leak into the next one, and old log lines would break the
        // exact comparisons.
        toyConfig() = ToyConfig {};
        toyLog().clear();
    }
};

using ToyEffectTest = ToyFixture<testing::Test>;
template <typename Row> using ToyRows = ToyFixture<testing::TestWithParam<Row>>;

// ---- factory and lifecycle ------------------------------------------------------------

TEST_F(ToyEffectTest, FactoryIsSharedAndRebuiltAfterTheLastRelease)
{
    // Each call to instance() adds a reference, so two calls give one object with a count of 2.
    // The first release leaves it alive and the second deletes it.
    OWqzFactory* a = OWqzFactory::instance();
    OWqzFactory* b = OWqzFactory::instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 2);
    a->release();
    EXPECT_TRUE(toyLogOf("factory.deleted").empty());
    b->release();
    EXPECT_EQ(toyLogOf("factory.").size(), 2u); // created, deleted
    // A new factory is recognised by a second "factory.created" line and not by its address,
    // because the allocator may hand out the old address again.
    OWqzFactory* c = OWqzFactory::instance();
    EXPECT_EQ(c->getReferenceCount(), 1);
    EXPECT_EQ(toyLogOf("factory.created").size(), 2u);
    c->release();
}

TEST_F(ToyEffectTest, BuildHandsTheCoreEverySettingAndTeardownDeletesEverything)
{
    const int32_t usesBefore = FrameworkGlobals::useCount();
    {
        // The inner scope ends the toy's life before the test does, so the teardown lines can be
        // checked afterwards.
        ToyInstance toy;
        EXPECT_EQ(FrameworkGlobals::useCount(), usesBefore + 1);
        // The log has not been cleared since SetUp, so it holds the whole construction. The core
        // learns channel count, sample rate and block size before the program change and the
        // parameter values, and onInitialize comes after all of them.
        EXPECT_EQ(toyLogOf("core."),
            (Log { "core.setChannelCount 2 2", "core.setSampleRate 44100", "core.setBlockSize 1024",
                "core.changeProgram 0", "core.setParameter 0 0", "core.setParameter 1 0",
                "core.setParameter 2 0" }));
        EXPECT_EQ(toyLog().back(), "effect.onInitialize");
        // Dropping the construction lines here leaves only teardown in the comparisons below.
        toyLog().clear();
    }
    EXPECT_EQ(toyLogOf("effect."), (Log { "effect.onTerminate", "effect.deleted" }));
    EXPECT_EQ(toyLogOf("core."), Log { "core.deleted" });
    EXPECT_EQ(toyLogOf("storage."), Log { "storage.deleted" });
    // The toy held the last reference to the factory, so destroying the toy deletes the factory
    // too.
    EXPECT_EQ(toyLogOf("factory.deleted").size(), 1u);
    // The replaced objects are reported to the link as null.
    EXPECT_EQ(
        toyLogOf("link.notify"), (Log { "link.notify 1 null", "link.notify 2 null", "link.notify 3 null" }));
    EXPECT_EQ(FrameworkGlobals::useCount(), usesBefore);
}

TEST_F(ToyEffectTest, ReplacingTheCoreWithItselfDoesNothingAndNullDeletesIt)
{
    ToyInstance toy;
    toyLog().clear();
    // Setting the same core again must be recognised before the old one is deleted, or the effect
    // would be left holding a deleted object. An empty log shows that neither a deletion nor a
    // notification took place.
    toy.effect().setCore(toy.effect().getCore());
    EXPECT_TRUE(toyLog().empty());
    toy.effect().setCore(nullptr);
    EXPECT_EQ(toyLog(), (Log { "core.deleted", "link.notify 1 null" }));
    EXPECT_EQ(toy.effect().getCore(), nullptr);
}

// ---- process blocks -------------------------------------------------------------------

struct SilenceStep {
    const char* name;
    float level; // every input sample
    uint64_t inputFlags; // the host's silence flags
    const char* call; // the core's audio routine that runs
    uint64_t outputFlags; // reported after the block
};

// The steps share one toy and depend on their order, because the short cut needs two things:
// silent host flags and a previous block that was measured as silent. A new effect has no such
// measurement, so its first silent block runs in full, and so does the first silent block after
// sound. The last step feeds samples at the threshold, which a measurement would call sound, but
// the preceding silent block lets the host flags decide and 3 is reported.
TEST_F(ToyEffectTest, SilenceShortCutFollowsTheBlocks)
{
    const SilenceStep steps[] = {
        { "FirstSilentBlockRunsInFull", 0.0f, 3, "core.processReplacing 64", 3 },
        { "LaterSilentBlockTakesTheShortCut", 0.0f, 3, "core.processSilentInput 64", 3 },
        { "SoundRunsInFull", 0.5f, 0, "core.processReplacing 64", 0 },
        { "SilenceAfterSoundIsMeasuredAgain", 0.0f, 3, "core.processReplacing 64", 3 },
        { "ShortCutTrustsTheHostFlags", 9.3132257462e-10f, 3, "core.processSilentInput 64", 3 },
    };
    ToyInstance toy;
    for (const SilenceStep& s : steps) {
        SCOPED_TRACE(s.name);
        toyLog().clear();
        Block block(s.level);
        // The field works in both directions: it carries the host's flags into the block and holds
        // the effect's own report afterwards.
        block.record.silenceFlags = s.inputFlags;
        EXPECT_EQ(block.run(toy.effect()), 0);
        const Log calls = toyLogOf("core.process");
        // A fatal assertion, because calls[0] below would be out of bounds if no audio routine had
        // run.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], s.call);
        EXPECT_EQ(block.record.silenceFlags, s.outputFlags);
    }
}

struct ThresholdCase {
    const char* name;
    float sample;
    uint64_t outputFlags;
};

class SilenceThreshold : public ToyRows<ThresholdCase> { };

// The magnitude is compared, and the threshold itself already counts as sound: 9.3132257462e-10 of
// either sign clears the flags, while half of it leaves them at 3. This is the effect's first
// block, so it runs in full and the output is measured even though the host claims silence.
TEST_P(SilenceThreshold, OneSampleAtTheThresholdIsSound)
{
    ToyInstance toy;
    Block block;
    // One sample in the second channel, away from the block's edges, is enough only if the
    // measurement covers both channels and looks inside the block.
    block.in[1][37] = GetParam().sample;
    block.record.silenceFlags = 3;
    block.run(toy.effect());
    EXPECT_EQ(block.record.silenceFlags, GetParam().outputFlags);
    EXPECT_EQ(toy.core().isSilent(), GetParam().outputFlags != 0);
}

const ThresholdCase kThresholdCases[] = {
    { "ExactlyTheThreshold", 9.3132257462e-10f, 0 },
    { "NegativeThreshold", -9.3132257462e-10f, 0 },
    { "HalfTheThreshold", 4.6566128731e-10f, 3 },
};

INSTANTIATE_TEST_SUITE_P(Rows, SilenceThreshold, testing::ValuesIn(kThresholdCases),
    [](const auto& info) { return std::string(info.param.name); });

// Puts the effect into the silent state first, then offers a loud block in the refused format. If
// the refusal came too late, the state, the output buffer or the log would show it.
TEST_F(ToyEffectTest, DoublePrecisionBlocksAreRefusedUntouched)
{
    ToyInstance toy;
    Block first;
    first.record.silenceFlags = 3;
    first.run(toy.effect()); // silent output: the silent state is set
    toyLog().clear();
    Block block(0.5f);
    block.record.sampleSize = 1;
    block.record.silenceFlags = 3;
    // Calls process directly to look at the refusal alone. The result is 999 instead of 0, and the
    // outputs keep their -9 fill.
    EXPECT_EQ(toy.effect().process(block.record), 999);
    EXPECT_TRUE(toyLogOf("core.process").empty());
    EXPECT_EQ(block.out[0][0], -9.0f);
    EXPECT_TRUE(toy.core().isSilent());
}

// In this mode the effect itself applies the points before the audio runs, all of them and not
// just the final one.
TEST_F(ToyEffectTest, OfflineBlocksApplyTheirPointsInOrderAndTheLastWins)
{
    ToyInstance toy;
    Block block;
    block.record.mode = 2;
    block.points.addEntry(0, kToyGain, 0.25f);
    block.points.addEntry(10, kToyGain, 0.5f);
    block.points.addEntry(20, kToyGain, 0.75f);
    toyLog().clear();
    block.run(toy.effect());
    // The core receives plain values while the points are normalized. The gain maps linearly as
    // value * 48 - 24, so 0.25 becomes -12, 0.5 becomes 0 and 0.75 becomes 12.
    EXPECT_EQ(toyLogOf("core.setParameter"),
        (Log { "core.setParameter 0 -12", "core.setParameter 0 0", "core.setParameter 0 12" }));
    EXPECT_EQ(toy.storage().getNormalized(kToyGain), 0.75f);
    // Applied before the audio routine.
    EXPECT_EQ(toyLog().back(), "core.processReplacing 64");
}

// Here the core gets the raw points and has to act on them itself. They stay normalized (0.25, not
// -12), and storage still holds the starting gain of 0.5 after the block.
TEST_F(ToyEffectTest, RealtimePointsReachTheCoreWithTheirOffsetsButAreNotApplied)
{
    ToyInstance toy;
    Block block;
    block.points.addEntry(5, kToyMode, 1.0f);
    block.points.addEntry(48, kToyGain, 0.25f);
    toyLog().clear();
    block.run(toy.effect());
    EXPECT_EQ(toyLogOf("core.point"), (Log { "core.point 1 at 5 = 1", "core.point 0 at 48 = 0.25" }));
    EXPECT_TRUE(toyLogOf("core.setParameter").empty());
    EXPECT_EQ(toy.storage().getNormalized(kToyGain), 0.5f);
}

TEST_F(ToyEffectTest, BypassedBlocksCopyOnlyTheFirstChannel)
{
    ToyInstance toy;
    toy.effect().setBypass(true);
    Block block(0.25f);
    toyLog().clear();
    block.run(toy.effect());
    EXPECT_EQ(toyLogOf("core.process"), Log { "core.processBypassReplacing 64" });
    // Frame 63 is the last of the block, so the first channel was copied over its full length,
    // while the second still shows the fill value.
    EXPECT_EQ(block.out[0][63], 0.25f);
    EXPECT_EQ(block.out[1][63], -9.0f);
}

// ---- every layout, meter and MIDI variant ---------------------------------------------

class ToyVariants : public testing::TestWithParam<std::tuple<int32_t, int32_t, bool>> {
protected:
    void SetUp() override
    {
        // The tuple order must match the member order of ToyConfig: layout, meter count, MIDI. It
        // has to be set before the test builds its ToyInstance.
        toyConfig() = { std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam()) };
        toyLog().clear();
    }
};

TEST_P(ToyVariants, MetersAndMidiReachTheirBuffers)
{
    const ToyConfig config = toyConfig();
    ToyInstance toy;
    int32_t inputs = 0;
    ASSERT_TRUE(toy.effect().getProperty(13, &inputs));
    EXPECT_EQ(inputs, config.layout == 0 ? 1 : 2);
    // A toy without MIDI has no MIDI buffer at all, so the pointer is null. The meter buffer
    // exists in every variant and may have a count of 0.
    OMidiEvent* midi = toy.effect().getMidiBuffer();
    EXPECT_EQ(midi != nullptr, config.midi);
    EXPECT_EQ(toy.effect().getVuBuffer()->getCount(), config.meterCount);

    // A note-on for note 60 at offset 5, sent before the block that will consume it. It is sent in
    // the variants without MIDI too, where it must be ignored without harm.
    toy.effect().midiEvent(0x90, 60, 100, 5);
    Block block(0.5f);
    toyLog().clear();
    block.run(toy.effect());
    if (config.midi) {
        EXPECT_EQ(toyLogOf("core.midi held"), Log { "core.midi held=1 last=60" });
        EXPECT_EQ(midi->getHeldCountAtEnd(), 1);
    } else {
        EXPECT_TRUE(toyLogOf("core.midi held").empty());
    }
    OVuBuffer& vu = *toy.effect().getVuBuffer();
    // Reading a meter index that does not exist gives 0, so the same lines serve the variants
    // without meters.
    EXPECT_EQ(vu.getValue(0), config.meterCount > 0 ? 0.5f : 0.0f);
    EXPECT_EQ(vu.getValue(1), config.meterCount > 1 ? 0.25f : 0.0f);
    // A value pushed beyond the block shows after the next block.
    toy.effect().setBypass(true);
    Block next(0.5f);
    next.run(toy.effect());
    EXPECT_EQ(vu.getValue(1), config.meterCount > 1 ? 0.75f : 0.0f);
}

// An offset of 64 frames equals one block, so a value pushed during the first block falls due in
// the second. The first read must therefore give 0 and the second 0.5, or 0 again when there are
// no meters.
TEST_P(ToyVariants, MeterOffsetDelaysTheValuesByOneBlock)
{
    const float expected = toyConfig().meterCount > 0 ? 0.5f : 0.0f;
    ToyInstance toy;
    toy.effect().setMeterOffset(Block::kFrames);
    Block block(0.5f);
    block.run(toy.effect());
    EXPECT_EQ(toy.effect().getVuBuffer()->getValue(0), 0.0f);
    toy.effect().setBypass(true);
    Block next(0.5f);
    next.run(toy.effect());
    EXPECT_EQ(toy.effect().getVuBuffer()->getValue(0), expected);
}

// Three layouts, two meter counts and MIDI on or off give 12 variants, with names such as
// Layout0Meters2Midi. Test names must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Variants, ToyVariants,
    testing::Combine(testing::Values(0, 1, 2), testing::Values(0, 2), testing::Bool()), [](const auto& info) {
        return "Layout" + std::to_string(std::get<0>(info.param)) + "Meters"
            + std::to_string(std::get<1>(info.param)) + (std::get<2>(info.param) ? "Midi" : "NoMidi");
    });

// ---- parameters and programs ----------------------------------------------------------

struct SweepCase {
    const char* name;
    std::vector<int32_t> indices;
    size_t allSet; // onAllParametersSet calls
};

// A pass counts only when the indices arrive as 0, 1, 2 without a gap, repeat or stray index, and
// index 0 starts a new attempt at any time. In { 0, 2, 0, 1, 2 } the first 2 breaks the pass, the
// second 0 restarts it and the final 2 completes it, giving one call. A further 2 after completion
// belongs to no pass and adds nothing.
const SweepCase kSweepCases[] = {
    { "InOrder", { 0, 1, 2 }, 1 },
    { "TwoPasses", { 0, 1, 2, 0, 1, 2 }, 2 },
    { "Gap", { 0, 2 }, 0 },
    { "Repeat", { 0, 1, 1, 2 }, 0 },
    { "NotStartedAtZero", { 1, 2 }, 0 },
    { "RestartAfterAGap", { 0, 2, 0, 1, 2 }, 1 },
    { "OutOfRangeIndexCancels", { 0, 1, 5, 2 }, 0 },
    { "LastIndexTwiceCountsOnce", { 0, 1, 2, 2 }, 1 },
    { "BackwardsDoesNotCount", { 2, 1, 0 }, 0 },
};

class ParameterSweeps : public ToyRows<SweepCase> { };

TEST_P(ParameterSweeps, OneNotificationPerCompletePass)
{
    ToyInstance toy;
    toyLog().clear();
    for (int32_t i : GetParam().indices)
        toy.effect().setParameterFromHost(i, 0.5f);
    EXPECT_EQ(toyLogOf("effect.onAllParametersSet").size(), GetParam().allSet);
    // Every value reached the core, out-of-range ones included.
    EXPECT_EQ(toyLogOf("core.setParameter").size(), GetParam().indices.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, ParameterSweeps, testing::ValuesIn(kSweepCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToyEffectTest, SelectProgramRunsTheCoreFirstThenTheValuesUnderRestoring)
{
    ToyInstance toy;
    toyLog().clear();
    toy.effect().selectProgram(1);
    Log calls;
    // The order between core and effect lines matters, so both prefixes are collected in one loop.
    // rfind with position 0 matches only at the start of the string; link and storage lines are
    // skipped.
    for (const std::string& e : toyLog())
        if (e.rfind("core.", 0) == 0 || e.rfind("effect.", 0) == 0)
            calls.push_back(e);
    // The restoring flag is still set when onAllParametersSet runs and is cleared before
    // onProgramSelected, so the two hooks see different states.
    EXPECT_EQ(calls,
        (Log { "core.changeProgram 1", "core.setParameter 0 12", "core.setParameter 1 2",
            "core.setParameter 2 1", "effect.onAllParametersSet restoring=1",
            "effect.onProgramSelected 1 restoring=0" }));
    EXPECT_FALSE(toy.effect().isRestoring());
    EXPECT_EQ(toy.storage().getCurrentProgram(), 1);
    // Program 1 selects mode step 2, the top step, which is 1 in normalized form.
    EXPECT_EQ(toy.effect().getNormalized(kToyMode), 1.0f);
}

TEST_F(ToyEffectTest, ParameterChangedTellsTheLinkThenNotifiesTheIndex)
{
    ToyInstance toy;
    toyLog().clear();
    toy.effect().parameterChanged(2);
    EXPECT_EQ(toyLog(), (Log { "link.parameterChanged 2", "link.notify 12 2" }));
    toyLog().clear();
    // The number of a custom notification is shifted by 10000, so 7 arrives at the link as 10007,
    // apart from the framework's own numbers.
    static_cast<OOldEffect&>(toy.effect()).notifyCustom(7, nullptr);
    EXPECT_EQ(toyLog(), Log { "link.notify 10007 null" });
}

TEST_F(ToyEffectTest, SettersReachStorageThenCore)
{
    ToyInstance toy;
    toyLog().clear();
    toy.effect().setPlain(kToyGain, 6.0f);
    toy.effect().setBool(kToyBypass, true);
    toy.effect().setStep(kToyMode, 2);
    // The core gets plain units in call order, and the effect is not active or processing at this
    // point, so a setter does not wait for a block.
    EXPECT_EQ(toyLogOf("core."),
        (Log { "core.setParameter 0 6", "core.setParameter 2 1", "core.setParameter 1 2" }));
    EXPECT_FLOAT_EQ(toy.storage().getPlain(kToyGain), 6.0f);
    EXPECT_TRUE(toy.storage().getBool(kToyBypass));
    EXPECT_EQ(toy.storage().getStep(kToyMode), 2);
}

// The counts are passed in and out: in and out are the request, inAfter and outAfter what the
// effect settles on. A result of 0 means the request was taken as it was, 2 that it was altered.
struct ChannelCase {
    const char* name;
    int32_t in, out;
    int32_t result;
    int32_t inAfter, outAfter;
    const char* hook; // the core's channel-count hook, or null when not called
};

// The request is what gets compared with the current counts, not the outcome. Asking for 4/1 on a
// 2/2 effect ends at 2/2 again, yet the core's hook still runs; only asking for 2/2 skips it.
const ChannelCase kChannelCases[] = {
    { "TooManyInputsAndFewerOutputs", 4, 1, 2, 2, 2, "core.setChannelCount 2 2" },
    { "MonoIsTakenAsIs", 1, 1, 0, 1, 1, "core.setChannelCount 1 1" },
    { "OutputsFollowInputs", 2, 1, 2, 2, 2, "core.setChannelCount 2 2" },
    { "UnchangedCountsDoNothing", 2, 2, 0, 2, 2, nullptr },
};

// The default toy is stereo: the effect starts at 2/2.
class ChannelCounts : public ToyRows<ChannelCase> { };

TEST_P(ChannelCounts, CoreLimitsTheCounts)
{
    const ChannelCase& c = GetParam();
    ToyInstance toy;
    toyLog().clear();
    // The call overwrites its arguments, so it gets local copies of the constant row.
    int32_t in = c.in, out = c.out;
    EXPECT_EQ(toy.effect().setChannelCounts(&in, &out), c.result);
    EXPECT_EQ(in, c.inAfter);
    EXPECT_EQ(out, c.outAfter);
    const Log hook = toyLogOf("core.setChannelCount");
    if (c.hook == nullptr) {
        EXPECT_TRUE(hook.empty());
    } else {
        EXPECT_EQ(hook, Log { c.hook });
    }
    int32_t stored = 0;
    toy.effect().getProperty(13, &stored);
    EXPECT_EQ(stored, c.inAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChannelCounts, testing::ValuesIn(kChannelCases),
    [](const auto& info) { return std::string(info.param.name); });

// The kind decides what type is written through the untyped pointer: a pointer, a double, an
// int32_t, a TimeInfo or characters. The caller's variable must match the kind, since the call
// cannot check it. A null destination gives false.
TEST_F(ToyEffectTest, PropertiesAnswerTheirKinds)
{
    ToyInstance toy;
    OEffect& e = toy.effect();
    EXPECT_FALSE(e.getProperty(0, nullptr));
    void* p = nullptr;
    ASSERT_TRUE(e.getProperty(0, &p));
    EXPECT_EQ(p, &e);
    ASSERT_TRUE(e.getProperty(1, &p));
    EXPECT_EQ(p, e.getCore());
    ASSERT_TRUE(e.getProperty(2, &p));
    EXPECT_EQ(p, e.getStorage());
    ASSERT_TRUE(e.getProperty(3, &p));
    EXPECT_EQ(p, e.getVuBuffer());
    e.setSampleRate(48000.0);
    double rate = 0;
    ASSERT_TRUE(e.getProperty(5, &rate));
    EXPECT_EQ(rate, 48000.0);
    int32_t block = 0;
    ASSERT_TRUE(e.getProperty(6, &block));
    EXPECT_EQ(block, 1024);
    e.setMeterOffset(-7);
    int32_t offset = 0;
    ASSERT_TRUE(e.getProperty(10, &offset));
    EXPECT_EQ(offset, -7);
    TimeInfo info;
    ASSERT_TRUE(e.getProperty(11, &info));
    EXPECT_EQ(info.tempo, 120.0);
    char host[287] = {};
    ASSERT_TRUE(e.getProperty(14, host));
    EXPECT_STREQ(host, "Toy Host");
    int32_t unused = 0;
    // Kinds without an answer return false, including a negative one and 10000, the base of the
    // custom notifications.
    for (int32_t kind : { 7, 8, 12, 15, 10000, -1 })
        EXPECT_FALSE(e.getProperty(kind, &unused)) << kind;
    EXPECT_EQ(static_cast<OOldEffect&>(e).refreshTimeInfo().sampleRate, 48000.0);
}

// The core is told before the link, so a listener that reacts to the notification finds the core
// already updated. Notifications 5 and 6 use the same numbers as the properties for sample rate
// and block size. Switching the active state reaches the core without notifying the link.
TEST_F(ToyEffectTest, SettingsReachTheCoreAndAreNotified)
{
    ToyInstance toy;
    toyLog().clear();
    toy.effect().setSampleRate(96000.0);
    toy.effect().setBlockSize(256);
    toy.effect().setActive(true);
    toy.effect().setActive(false);
    EXPECT_EQ(toyLog(),
        (Log { "core.setSampleRate 96000", "link.notify 5 data", "core.setBlockSize 256",
            "link.notify 6 data", "core.resume", "core.suspend" }));
}

} // namespace

namespace {

// Hosts may instantiate plug-ins from several threads at once.
TEST_F(ToyEffectTest, ConcurrentInstancesShareOneFactoryAndBalanceTheUseCount)
{
    const int32_t usesBefore = FrameworkGlobals::useCount();
    // This reference keeps the count above zero while the threads run, so none of them can delete
    // or recreate the factory, and every instance() call must return this same pointer.
    OWqzFactory* held = OWqzFactory::instance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([held] {
            for (int i = 0; i < 200; ++i) {
                OWqzFactory* f = OWqzFactory::instance();
                // A mismatch ends the whole process at once, without relying on test assertions
                // inside a worker thread.
                if (f != held)
                    std::abort();
                FrameworkGlobals::acquire();
                FrameworkGlobals::release();
                f->release();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // After the joins, 800 balanced pairs must have cancelled out, so a single lost update would
    // show here. The use count matches its starting value while the factory is still held, so
    // holding a factory does not count as a use.
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_EQ(FrameworkGlobals::useCount(), usesBefore);
    held->release();
}

} // namespace
