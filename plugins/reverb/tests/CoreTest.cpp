// The reverb core inside its effect: parameters and presets reaching the registers, the
// rate change's replay, the bypass crossfade, meters, and the process records hosts send.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <sys/resource.h>

#include "framework/ParamChangeList.h"
#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/CSReverb.h"
#include "reverb/ReverbParameters.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr ReverbType kTypes[] = { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate };

void fillNoise(std::vector<float>& v, uint32_t seed)
{
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = float(int32_t(seed)) / 2147483648.0f * 0.5f;
    }
}

// Frames until the bypass mix lands on target, one frame per call (0 when it is there).
int32_t framesUntilBypassMix(CSReverb& core, double target, int32_t budget)
{
    float in[2] = { 0.25f, -0.25f }, out[2] = {};
    float* inputs[2] = { &in[0], &in[1] };
    float* outputs[2] = { &out[0], &out[1] };
    for (int32_t n = 0; n < budget; ++n) {
        if (core.getBypassMix() == target)
            return n;
        core.processBlock(inputs, outputs, 1, 1);
    }
    return core.getBypassMix() == target ? budget : -1;
}

TEST(CoreTest, PresetsDriveTheRegisters)
{
    for (const ReverbType type : kTypes) {
        ReverbInstance instance(type);
        for (int32_t program = 0; program < kReverbProgramCount; ++program) {
            instance.effect().selectProgram(program);
            const Steps steps = presetSteps(program);
            for (size_t i = 0; i < steps.size(); ++i)
                EXPECT_EQ(instance.core().getStoredValue(int32_t(i)), steps[i]) << "program " << program;
            EXPECT_TRUE(registersOf(instance.core().getEmulation()) == calculated(type, 44100, steps))
                << typeName(type) << " program " << program;
        }
    }
}

TEST(CoreTest, RateChangeReplaysEveryStoredValue)
{
    for (const ReverbType type : kTypes) {
        ReverbInstance instance(type);
        instance.effect().selectProgram(1);
        const Registers at44 = registersOf(instance.core().getEmulation());
        instance.effect().setSampleRate(48000.0);
        const Registers at48 = registersOf(instance.core().getEmulation());
        EXPECT_TRUE(at48 == calculated(type, 48000, presetSteps(1))) << typeName(type);
        EXPECT_NE(at48.a, at44.a);
        EXPECT_EQ(instance.core().getEmulation().getSampleRate(), 48000);
        // A rate the host cannot mean changes nothing.
        for (const double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity() }) {
            instance.core().setSampleRate(bad);
            EXPECT_EQ(instance.core().getEmulation().getSampleRate(), 48000);
        }
        // Rates are rounded to whole Hz.
        instance.core().setSampleRate(44099.6);
        EXPECT_EQ(instance.core().getEmulation().getSampleRate(), 44100);
    }
}

// Calls a host makes on the core, mirrored on a calculator that calculates every value it
// is given; after each the core's registers must be the calculator's.
struct CoreCall {
    enum Kind { kSet, kProgram, kRate } kind;
    int32_t index; // parameter (kSet)
    double value; // plain value, program or rate
};

struct RepeatRow {
    const char* name;
    std::vector<CoreCall> calls;
};

const RepeatRow kRepeatRows[] = {
    { "SameStepAgain",
        { { CoreCall::kSet, kParamRoomSize, 5 }, { CoreCall::kSet, kParamRoomSize, 5 },
            { CoreCall::kSet, kParamRoomSize, 5.3 }, { CoreCall::kSet, kParamDecay, 10 },
            { CoreCall::kSet, kParamDecay, 9.6 } } },
    // Initial Delay, Decay and Room Size share the delay layout.
    { "SiblingOfTheLayoutMovedBetween",
        { { CoreCall::kSet, kParamInitialDelay, 20 }, { CoreCall::kSet, kParamRoomSize, 7 },
            { CoreCall::kSet, kParamInitialDelay, 20 }, { CoreCall::kSet, kParamDecay, 4 },
            { CoreCall::kSet, kParamRoomSize, 7 }, { CoreCall::kSet, kParamLowRatio, 3 },
            { CoreCall::kSet, kParamLowFreq, 40 }, { CoreCall::kSet, kParamLowRatio, 3 } } },
    // Program 7 stores steps without calculating; back on a calculated program the same
    // steps must calculate.
    { "StepsStoredUnderAProgramThatIsNotCalculated",
        { { CoreCall::kSet, kParamReverbTime, 30 }, { CoreCall::kSet, kParamMix, 90 },
            { CoreCall::kProgram, 0, 7 }, { CoreCall::kSet, kParamReverbTime, 40 },
            { CoreCall::kSet, kParamRoomSize, 9 }, { CoreCall::kSet, kParamMix, 90 },
            { CoreCall::kProgram, 0, 1 }, { CoreCall::kSet, kParamReverbTime, 40 },
            { CoreCall::kSet, kParamRoomSize, 9 }, { CoreCall::kSet, kParamMix, 90 } } },
    { "SameStepsAfterARateChange",
        { { CoreCall::kSet, kParamDiffusion, 3 }, { CoreCall::kRate, 0, 96000 },
            { CoreCall::kSet, kParamDiffusion, 3 }, { CoreCall::kSet, kParamHpf, 20 },
            { CoreCall::kRate, 0, 48000 }, { CoreCall::kSet, kParamHpf, 20 },
            { CoreCall::kSet, kParamRoomSize, 0 } } },
    // Step 0 of every parameter, as a fresh core holds them.
    { "FirstStepsOfAFreshCore",
        { { CoreCall::kSet, kParamDiffusion, 0 }, { CoreCall::kSet, kParamMix, 0 },
            { CoreCall::kSet, kParamLpf, 0 }, { CoreCall::kSet, kParamHighRatio, 0 } } },
};

class RepeatedSteps : public testing::TestWithParam<RepeatRow> { };

TEST_P(RepeatedSteps, LeaveTheRegistersAsACalculationOfEveryValue)
{
    for (const ReverbType type : kTypes) {
        CSReverb core(nullptr, type);
        // The core's construction: its rate replays step 0 of every parameter.
        CEmuSReverb emulation;
        CFxSReverb calculator(&emulation, type);
        calculator.setSampleRate(44100);
        for (int32_t i = 0; i < kBypassIndex; ++i)
            calculator.setValue(i, 0);
        std::array<int32_t, kBypassIndex> steps {};
        ASSERT_TRUE(registersOf(core.getEmulation()) == registersOf(emulation));
        for (size_t n = 0; n < GetParam().calls.size(); ++n) {
            const CoreCall& call = GetParam().calls[n];
            switch (call.kind) {
            case CoreCall::kSet:
                core.setParameter(call.index, float(call.value));
                steps[size_t(call.index)] = int32_t(std::lround(call.value));
                calculator.setValue(call.index, steps[size_t(call.index)]);
                break;
            case CoreCall::kProgram:
                core.changeProgram(int32_t(call.value));
                calculator.setProgram(uint8_t(call.value));
                calculator.applyProgram();
                break;
            case CoreCall::kRate:
                core.setSampleRate(call.value);
                calculator.setSampleRate(int32_t(call.value));
                for (int32_t i = 0; i < kBypassIndex; ++i)
                    calculator.setValue(i, steps[size_t(i)]);
                break;
            }
            EXPECT_TRUE(registersOf(core.getEmulation()) == registersOf(emulation))
                << typeName(type) << ", call " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CoreTest, RepeatedSteps, testing::ValuesIn(kRepeatRows),
    [](const auto& info) { return std::string(info.param.name); });

struct BypassRow {
    const char* name;
    double rate;
    int32_t budget; // frames: about ten time constants of 10 ms and the fixed steps
};

class BypassCrossfade : public testing::TestWithParam<BypassRow> { };

TEST_P(BypassCrossfade, LandsExactlyOnOneAndBackOnZero)
{
    ReverbInstance instance(ReverbType::kHall);
    CSReverb& core = instance.core();
    core.setSampleRate(GetParam().rate);
    instance.effect().setNormalized(kParamBypass, 1.0f);
    const int32_t on = framesUntilBypassMix(core, 1.0, 2 * GetParam().budget);
    EXPECT_GT(on, GetParam().budget / 2);
    EXPECT_LE(on, GetParam().budget);
    // Fully bypassed, the output is the input to the bit.
    StereoBlock block(256);
    fillNoise(block.in[0], 3);
    fillNoise(block.in[1], 4);
    OProcessRecord record = block.record(2);
    EXPECT_EQ(core.process(record), 0);
    EXPECT_EQ(block.out[0], block.in[0]);
    EXPECT_EQ(block.out[1], block.in[1]);

    instance.effect().setNormalized(kParamBypass, 0.0f);
    const int32_t off = framesUntilBypassMix(core, 0.0, 2 * GetParam().budget);
    EXPECT_GT(off, GetParam().budget / 2);
    EXPECT_LE(off, GetParam().budget);
}

const BypassRow kBypassRows[] = {
    { "At44k1", 44100.0, 5000 },
    { "At96k", 96000.0, 10500 },
};
INSTANTIATE_TEST_SUITE_P(CoreTest, BypassCrossfade, testing::ValuesIn(kBypassRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoreTest, MetersReadSilenceAsZeroAndFullScaleAsOne)
{
    ReverbInstance instance(ReverbType::kRoom);
    CSReverb& core = instance.core();
    StereoBlock silence(512);
    for (int i = 0; i < 100; ++i) {
        OProcessRecord record = silence.record(2);
        core.process(record);
    }
    EXPECT_EQ(instance.meter(0), 0.0f);
    EXPECT_EQ(instance.meter(1), 0.0f);

    // Bypassed, a constant full-scale input reaches the meters unchanged once the
    // detectors' 2 Hz smoothing has settled.
    instance.effect().setNormalized(kParamBypass, 1.0f);
    ASSERT_GT(framesUntilBypassMix(core, 1.0, 10000), 0);
    StereoBlock full(512, 1.0f, -1.0f);
    for (int i = 0; i < 4 * 44100 / 512; ++i) {
        OProcessRecord record = full.record(2);
        core.process(record);
    }
    EXPECT_EQ(instance.meter(0), 1.0f);
    EXPECT_EQ(instance.meter(1), 1.0f);

    core.suspend();
    EXPECT_EQ(instance.meter(0), 0.0f);
    EXPECT_EQ(instance.meter(1), 0.0f);
}

TEST(CoreTest, MonoFeedsSilenceToTheRightAndWritesOnlyTheLeft)
{
    ReverbInstance mono(ReverbType::kPlate);
    ReverbInstance stereo(ReverbType::kPlate);
    StereoBlock monoBlock(1024);
    StereoBlock stereoBlock(1024);
    fillNoise(monoBlock.in[0], 7);
    fillNoise(monoBlock.in[1], 8); // not a channel of the mono record
    fillNoise(stereoBlock.in[0], 7);
    for (int i = 0; i < 8; ++i) {
        OProcessRecord m = monoBlock.record(1);
        OProcessRecord s = stereoBlock.record(2);
        mono.core().process(m);
        stereo.core().process(s);
    }
    EXPECT_EQ(monoBlock.out[0], stereoBlock.out[0]);
    EXPECT_EQ(monoBlock.out[1], std::vector<float>(1024, -9.0f));
    EXPECT_GT(mono.meter(0), 0.0f);
    EXPECT_EQ(mono.meter(1), 0.0f);
}

TEST(CoreTest, BlocksLongerThanTheBlockSizeStillProcess)
{
    ReverbInstance instance(ReverbType::kHall);
    instance.effect().setBlockSize(64);
    instance.effect().setNormalized(kParamBypass, 1.0f);
    ASSERT_GT(framesUntilBypassMix(instance.core(), 1.0, 10000), 0);
    StereoBlock block(4096);
    fillNoise(block.in[0], 11);
    fillNoise(block.in[1], 12);
    OProcessRecord record = block.record(2);
    EXPECT_EQ(instance.core().process(record), 0);
    EXPECT_EQ(block.out[0], block.in[0]);
    EXPECT_EQ(block.out[1], block.in[1]);
}

struct RecordRow {
    const char* name;
    int32_t sampleSize;
    int32_t inputs;
    int32_t outputs;
    int32_t frames;
    bool nullRight;
    int32_t result;
    bool leftWritten;
    bool rightWritten;
};

class ProcessRecords : public testing::TestWithParam<RecordRow> { };

// Hosts send flush calls without channels or frames and layouts with fewer outputs than
// inputs; only channels present on both sides are written.
TEST_P(ProcessRecords, TouchOnlyWhatTheyCarry)
{
    const RecordRow& row = GetParam();
    ReverbInstance instance(ReverbType::kHall);
    StereoBlock block(128, 0.5f, 0.5f);
    OProcessRecord record = block.record(2);
    record.sampleSize = row.sampleSize;
    record.inputChannels = row.inputs;
    record.outputChannels = row.outputs;
    record.frames = row.frames;
    if (row.nullRight)
        block.outputs[1] = nullptr;
    EXPECT_EQ(instance.core().process(record), row.result);
    EXPECT_EQ(block.out[0] != std::vector<float>(128, -9.0f), row.leftWritten);
    EXPECT_EQ(block.out[1] != std::vector<float>(128, -9.0f), row.rightWritten);
    if (row.result == 0)
        EXPECT_EQ(record.silenceFlags, 0u);
    else
        EXPECT_EQ(record.silenceFlags, 3u);
}

const RecordRow kRecordRows[] = {
    { "Stereo", 0, 2, 2, 128, false, 0, true, true },
    { "SixtyFourBitRefused", 1, 2, 2, 128, false, 999, false, false },
    { "NoFrames", 0, 2, 2, 0, false, 0, false, false },
    { "NegativeFrames", 0, 2, 2, -5, false, 0, false, false },
    { "NoInputs", 0, 0, 2, 128, false, 0, false, false },
    { "NoOutputs", 0, 2, 0, 128, false, 0, false, false },
    { "OneOutputForTwoInputs", 0, 2, 1, 128, false, 0, true, false },
    { "SixChannelsAsStereo", 0, 6, 6, 128, false, 0, true, true },
    { "MissingRightBuffer", 0, 2, 2, 128, true, 0, false, false },
};
INSTANTIATE_TEST_SUITE_P(CoreTest, ProcessRecords, testing::ValuesIn(kRecordRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoreTest, OfflineBlocksApplyTheirParameterQueueFirst)
{
    ReverbInstance instance(ReverbType::kRoom);
    ParamChangeList changes;
    changes.addEntry(0, kParamRoomSize, 1.0f);
    changes.addEntry(10, kParamMix, 0.0f);
    StereoBlock block(64);
    OProcessRecord record = block.record(2);
    record.parameterChanges = &changes;
    instance.core().process(record);
    // A realtime block leaves the queue to the host adapter: Warm Room keeps its 15.
    EXPECT_EQ(instance.core().getStoredValue(kParamRoomSize), 15);
    record.mode = 2;
    instance.core().process(record);
    EXPECT_EQ(instance.core().getStoredValue(kParamRoomSize), 31);
    EXPECT_EQ(instance.core().getStoredValue(kParamMix), 1);
}

TEST(CoreTest, ParameterValuesAreClampedBeforeConversion)
{
    ReverbInstance instance(ReverbType::kHall);
    CSReverb& core = instance.core();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t index;
        float value;
        uint16_t stored;
    };
    for (const Case& c : { Case { 3, nan, 0 }, Case { 3, -5.0f, 0 }, Case { 3, 1e9f, 65535 },
             Case { 3, std::numeric_limits<float>::infinity(), 65535 }, Case { 3, 30.5f, 31 },
             Case { 3, 30.49f, 30 }, Case { 11, 7.5f, 1 }, Case { 11, -1.0f, 0 }, Case { 11, 0.99f, 0 },
             Case { 11, nan, 0 } }) {
        core.setParameter(c.index, c.value);
        EXPECT_EQ(core.getStoredValue(c.index), c.stored) << c.index << " = " << c.value;
    }
    // A huge Room Size step is the largest room.
    core.setParameter(kParamRoomSize, 1e9f);
    const Registers huge = registersOf(core.getEmulation());
    core.setParameter(kParamRoomSize, 31.0f);
    EXPECT_EQ(registersOf(core.getEmulation()).a, huge.a);
    // Indexes beyond the twelve are ignored.
    const Registers before = registersOf(core.getEmulation());
    core.setParameter(12, 5.0f);
    core.setParameter(-1, 5.0f);
    EXPECT_TRUE(registersOf(core.getEmulation()) == before);
    EXPECT_EQ(core.getStoredValue(12), 0);
}

// A host buffer with a NaN or an infinity in it: the program hears silence there, so the
// output of that block and of every later one stays finite and equals what the same buffer
// with silence in those samples gives; the reverb keeps sounding.
TEST(CoreTest, NonFiniteInputIsHeardAsSilence)
{
    constexpr int32_t kFrames = 256;
    for (const ReverbType type : kTypes) {
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(),
                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() }) {
            CSReverb hit(nullptr, type), clean(nullptr, type);
            StereoBlock a(kFrames), b(kFrames);
            for (int32_t block = 0; block < 40; ++block) {
                for (int c = 0; c < 2; ++c) {
                    fillNoise(a.in[c], uint32_t(block * 2 + c + 1));
                    b.in[c] = a.in[c];
                }
                if (block == 3) {
                    for (const int32_t at : { 10, 11, 200 }) {
                        a.in[0][size_t(at)] = a.in[1][size_t(at)] = bad;
                        b.in[0][size_t(at)] = b.in[1][size_t(at)] = 0.0f;
                    }
                }
                hit.processBlock(a.inputs, a.outputs, kFrames, 1);
                clean.processBlock(b.inputs, b.outputs, kFrames, 1);
                for (int c = 0; c < 2; ++c) {
                    for (const float v : a.out[c])
                        ASSERT_TRUE(std::isfinite(v)) << typeName(type) << " " << bad << " block " << block;
                    ASSERT_EQ(a.out[c], b.out[c]) << typeName(type) << " " << bad << " block " << block;
                }
            }
            double energy = 0.0;
            for (const float v : a.out[0])
                energy += double(v) * v;
            EXPECT_GT(energy, 1e-3) << typeName(type) << ": the reverb still sounds";
        }
    }
}

// Minor page faults of the calling thread so far.
long threadMinorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A long-running audio thread has used its stack before: touch what a block may need.
[[gnu::noinline]] void touchStack()
{
    volatile char bytes[256 * 1024];
    for (size_t i = 0; i < sizeof bytes; i += 512)
        bytes[i] = 0;
}

// Activated as a host activates it (rate, block size, then active), a core of each type runs
// a second of noise through every line of its largest room without faulting a page in: the
// delay memory and the buffers are resident before the first block.
TEST(CoreTest, ActivatedCoreFaultsNoPageWhileProcessing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory is itself faulted in lazily";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory is itself faulted in lazily";
#endif
#endif
    constexpr int32_t kFrames = 256;
    for (const ReverbType type : kTypes) {
        CSReverb core(nullptr, type);
        core.setBlockSize(kFrames);
        core.setParameter(kParamRoomSize, 31);
        core.setParameter(kParamReverbTime, 69);
        core.setParameter(kParamInitialDelay, 127);
        StereoBlock block(kFrames);
        fillNoise(block.in[0], 7);
        fillNoise(block.in[1], 8);
        // Then set up again at a rate whose layouts need a smaller delay memory: the new
        // memory is the one made resident.
        for (const int32_t rate : { 96000, 44100 }) {
            core.setActive(false);
            core.setSampleRate(rate);
            core.setActive(true);
            touchStack();
            const long before = threadMinorFaults();
            for (int32_t n = 0; n < rate / kFrames; ++n)
                core.processBlock(block.inputs, block.outputs, kFrames, 1);
            EXPECT_EQ(threadMinorFaults() - before, 0) << typeName(type) << " at " << rate;
            EXPECT_TRUE(core.getEmulation().isMemoryCommitted());
        }
        // The hall's and the room's largest layouts take the whole memory at either rate.
        if (type == ReverbType::kPlate) {
            EXPECT_LT(core.getEmulation().getMemorySize(), CEmuSReverb::kMemoryCells) << typeName(type);
        }
    }
}

} // namespace
} // namespace qb::test
