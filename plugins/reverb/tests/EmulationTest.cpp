// The emulated reverb program: silence from zero coefficients, delay-line timing from the
// address registers, register writes taking effect on the next frame, the moving origin and
// the anti-denormal noise floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbTables.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using reverb::CEmuSReverb;

void setCoefficients(CEmuSReverb& emu, std::initializer_list<std::pair<uint16_t, double>> values)
{
    for (const auto& [id, value] : values) {
        const int16_t q15 = 0;
        emu.writeMixedRegisters(1, &q15, &value, &id);
    }
}

void setAddresses(CEmuSReverb& emu, std::initializer_list<std::pair<uint16_t, uint32_t>> values)
{
    for (const auto& [id, value] : values)
        emu.writeAddressRegisters(1, &value, &id);
}

// Left output of frames frames of left input (right input silent).
std::vector<double> runLeft(CEmuSReverb& emu, const std::vector<double>& left)
{
    std::vector<double> in(2 * left.size(), 0.0), out(2 * left.size(), 0.0);
    for (size_t i = 0; i < left.size(); ++i)
        in[2 * i] = left[i];
    emu.process(in.data(), out.data(), int32_t(left.size()));
    std::vector<double> result(left.size());
    for (size_t i = 0; i < left.size(); ++i)
        result[i] = out[2 * i];
    return result;
}

std::vector<double> impulse(size_t frames)
{
    std::vector<double> v(frames, 0.0);
    v[0] = 1.0;
    return v;
}

// Every address register on a cell of its own, far from the paths under test.
void spreadAddresses(CEmuSReverb& emu)
{
    for (uint16_t k = 0; k < CEmuSReverb::kAddressCount; ++k) {
        const uint32_t value = 600000u + 1000u * k;
        emu.writeAddressRegisters(1, &value, &k);
    }
}

// Unity through the input filters, the early part, the left loop's outer element and the
// output stage: the left output is what the diffused-signal line holds at a37.
void earlyPath(CEmuSReverb& emu)
{
    setCoefficients(emu,
        { { 0, 1.0 }, { 4, 1.0 }, { 7, 1.0 }, { 124, 1.0 }, { 72, 0.5 }, { 16, 1.0 }, { 164, 1.0 },
            { 134, 1.0 }, { 88, 0.5 }, { 173, 0.5 }, { 177, 1.0 }, { 181, 1.0 }, { 2, 0.25 } });
}

struct TimingRow {
    const char* name;
    std::function<void(CEmuSReverb&)> setUp;
    size_t delay;
};

class ImpulseTiming : public testing::TestWithParam<TimingRow> { };

TEST_P(ImpulseTiming, ArrivesAfterTheRegisterDifference)
{
    CEmuSReverb emu;
    emu.clearMemory();
    spreadAddresses(emu);
    GetParam().setUp(emu);
    const std::vector<double> out = runLeft(emu, impulse(GetParam().delay + 500));
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > std::fabs(out[peak]))
            peak = i;
    EXPECT_EQ(peak, GetParam().delay);
    EXPECT_NEAR(out[peak], 1.0, 1e-9);
    // Before the arrival only the noise floor passes.
    for (size_t i = 0; i < peak; ++i)
        ASSERT_LT(std::fabs(out[i]), 1e-11) << "frame " << i;
}

const TimingRow kTimingRows[] = {
    { "EarlyTap",
        [](CEmuSReverb& emu) {
            earlyPath(emu);
            setCoefficients(emu, { { 120, 1.0 } });
            setAddresses(emu, { { 36, 1000 }, { 37, 1000 + 2345 } });
        },
        2345 },
    // Through the first left diffuser's line (a0 -> a1) and then the early tap.
    { "DiffuserThenEarlyTap",
        [](CEmuSReverb& emu) {
            earlyPath(emu);
            setCoefficients(emu, { { 47, 0.5 }, { 48, 0.5 }, { 50, 0.5 }, { 55, 0.5 }, { 121, 1.0 } });
            setAddresses(emu, { { 0, 7000 }, { 1, 7000 + 777 }, { 36, 1000 }, { 37, 1000 + 100 } });
        },
        877 },
    // The early part feeds the left tap line (a46), read back at a47.
    { "TapLine",
        [](CEmuSReverb& emu) {
            setCoefficients(emu,
                { { 0, 1.0 }, { 4, 1.0 }, { 7, 1.0 }, { 120, 1.0 }, { 124, 1.0 }, { 72, 0.5 }, { 16, 1.0 },
                    { 164, 1.0 }, { 135, 1.0 }, { 88, 0.5 }, { 173, 0.5 }, { 177, 1.0 }, { 181, 1.0 },
                    { 2, 0.25 } });
            setAddresses(emu, { { 36, 1000 }, { 37, 1010 }, { 46, 300000 }, { 47, 300000 + 40000 } });
        },
        40010 },
    // Across the wrap of the delay memory: the read point lies below the write point.
    { "AcrossTheWrap",
        [](CEmuSReverb& emu) {
            earlyPath(emu);
            setCoefficients(emu, { { 120, 1.0 } });
            setAddresses(emu, { { 36, 1048000 }, { 37, 1048000 + 1000 } });
        },
        1000 },
};
INSTANTIATE_TEST_SUITE_P(EmulationTest, ImpulseTiming, testing::ValuesIn(kTimingRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulationTest, ZeroCoefficientsGiveExactSilence)
{
    CEmuSReverb emu;
    emu.clearMemory();
    spreadAddresses(emu);
    std::vector<double> loud(4096);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = std::sin(0.01 * double(i)) * (i % 7 == 0 ? 1e6 : 1.0);
    for (const double v : runLeft(emu, loud))
        ASSERT_EQ(v, 0.0);
}

TEST(EmulationTest, MixedWriteChangesTheVeryNextFrame)
{
    CEmuSReverb emu;
    emu.clearMemory();
    setCoefficients(emu, { { 0, 1.0 }, { 2, 0.25 }, { 180, 1.0 } }); // dry path only
    EXPECT_NEAR(runLeft(emu, { 0.5 })[0], 0.5, 1e-9);
    setCoefficients(emu, { { 180, 0.5 } });
    EXPECT_NEAR(runLeft(emu, { 0.5 })[0], 0.25, 1e-9);
}

TEST(EmulationTest, RegisterAccessOutsideTheFileAnswersRegisterZero)
{
    CEmuSReverb emu;
    setCoefficients(emu, { { 0, 0.75 } });
    setAddresses(emu, { { 0, 1234 } });
    EXPECT_EQ(emu.getCoefficient(200), 0.75);
    EXPECT_EQ(emu.getCoefficient(-1), 0.75);
    EXPECT_EQ(emu.getAddress(80), 1234u);
    // Writes beyond the file change nothing.
    const uint16_t bad = 500;
    const double value = 9.0;
    const uint32_t address = 9;
    const int16_t q15 = 9;
    emu.writeMixedRegisters(1, &q15, &value, &bad);
    emu.writeAddressRegisters(1, &address, &bad);
    EXPECT_EQ(emu.getCoefficient(0), 0.75);
    EXPECT_EQ(emu.getAddress(0), 1234u);
}

TEST(EmulationTest, WritePositionMovesDownAndWraps)
{
    CEmuSReverb emu;
    emu.clearMemory();
    EXPECT_EQ(emu.getWritePosition(), 0);
    runLeft(emu, { 0.0 });
    EXPECT_EQ(emu.getWritePosition(), CEmuSReverb::kMemoryCells - 1);
    runLeft(emu, std::vector<double>(5, 0.0));
    EXPECT_EQ(emu.getWritePosition(), CEmuSReverb::kMemoryCells - 6);
}

TEST(EmulationTest, CoefficientWritesKeepTheirOwnWords)
{
    CEmuSReverb emu;
    const uint16_t id = 7;
    const int16_t word = -12345;
    emu.writeCoefficientRegisters(1, &word, &id);
    EXPECT_EQ(emu.getRawCoefficient(7), -12345);
    EXPECT_EQ(emu.getCoefficient(7), 0.0); // the program's real value is untouched
    const double value = 0.5;
    const int16_t other = 4;
    emu.writeMixedRegisters(1, &other, &value, &id);
    EXPECT_EQ(emu.getCoefficient(7), 0.5);
    EXPECT_EQ(emu.getRawCoefficient(7), -12345); // mixed writes land in the real values
}

// A cell the left side writes is read by the right side in the same frame when both name
// it, a frame later when the right one names the next cell: the sides run one after the
// other, block by block, whether or not they run together. Left input only; the right side
// passes its diffuser's line, its early tap and the rest at unity.
struct SharedCellRow {
    const char* name;
    uint32_t rightReadOffset; // right diffuser's read cell minus the left write cell
    size_t delay;
};

class SharedCells : public testing::TestWithParam<SharedCellRow> { };

TEST_P(SharedCells, RightSideSeesTheLeftWriteInProgramOrder)
{
    CEmuSReverb emu;
    emu.clearMemory();
    spreadAddresses(emu);
    // Left: input at unity into its diffused-signal line (a36).
    setCoefficients(emu, { { 0, 1.0 }, { 4, 1.0 }, { 7, 1.0 }, { 120, 1.0 } });
    // Right: its first diffuser's read (a7) through to its diffused-signal line (a41), the
    // early tap (a42) D cells on, then the early, loop and output stages at unity.
    setCoefficients(emu,
        { { 61, 0.5 }, { 63, 0.5 }, { 68, 0.5 }, { 123, 1.0 }, { 129, 1.0 }, { 76, 0.5 }, { 16, 1.0 },
            { 168, 1.0 }, { 149, 1.0 }, { 104, 0.5 }, { 175, 0.5 }, { 179, 1.0 }, { 183, 1.0 },
            { 3, 0.25 } });
    constexpr uint32_t kLeftLine = 50, kDistance = 321;
    setAddresses(emu,
        { { 36, kLeftLine }, { 7, kLeftLine + GetParam().rightReadOffset }, { 41, 200000 },
            { 42, 200000 + kDistance } });
    constexpr size_t kFrames = 1000;
    std::vector<double> in(2 * kFrames, 0.0), out(2 * kFrames, 0.0);
    in[0] = 1.0;
    // Two blocks, and the left line's cell wraps around the memory in the first.
    emu.setWritePosition(100);
    emu.process(in.data(), out.data(), 300);
    emu.process(in.data() + 600, out.data() + 600, int32_t(kFrames) - 300);
    size_t peak = 0;
    for (size_t i = 0; i < kFrames; ++i)
        if (std::fabs(out[2 * i + 1]) > std::fabs(out[2 * peak + 1]))
            peak = i;
    EXPECT_EQ(peak, GetParam().delay);
    EXPECT_NEAR(out[2 * peak + 1], 1.0, 1e-9);
}

const SharedCellRow kSharedCellRows[] = {
    { "SameCellSameFrame", 0, 321 },
    { "NextCellNextFrame", 1, 322 },
};
INSTANTIATE_TEST_SUITE_P(EmulationTest, SharedCells, testing::ValuesIn(kSharedCellRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulationTest, ClearedMemoryReadsZeroAgain)
{
    CEmuSReverb emu;
    EXPECT_FALSE(emu.isMemoryWritten());
    emu.clearMemory();
    EXPECT_FALSE(emu.isMemoryWritten());
    spreadAddresses(emu);
    earlyPath(emu);
    setCoefficients(emu, { { 120, 1.0 } });
    setAddresses(emu, { { 36, 1000 }, { 37, 1000 + 2000 } });
    // The impulse is in the line, not yet out, when the memory is cleared.
    std::vector<double> first = impulse(1000);
    runLeft(emu, first);
    EXPECT_TRUE(emu.isMemoryWritten());
    emu.clearMemory();
    EXPECT_FALSE(emu.isMemoryWritten());
    for (const double v : runLeft(emu, std::vector<double>(2000, 0.0)))
        ASSERT_LT(std::fabs(v), 1e-11);
    // And the lines work as before.
    const std::vector<double> again = runLeft(emu, impulse(2100));
    EXPECT_NEAR(again[2000], 1.0, 1e-9);
}

// With a whole program running on silence, the output holds the injected noise only and
// never a denormal number.
TEST(EmulationTest, SilenceStaysAtTheNoiseFloorAndNeverDenormal)
{
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        reverb::CEmuSReverb emu;
        reverb::CFxSReverb calc(&emu, type);
        calc.setSampleRate(44100);
        const Steps steps = presetSteps(type == ReverbType::kHall ? 0 : type == ReverbType::kRoom ? 2 : 4);
        for (size_t i = 0; i < steps.size(); ++i)
            calc.setValue(int32_t(i), steps[i]);
        std::vector<double> in(2 * 44100, 0.0), out(in.size(), 1.0);
        emu.process(in.data(), out.data(), 44100);
        double peak = 0.0;
        for (const double v : out) {
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.0) << typeName(type);
        EXPECT_LT(peak, 1e-10) << typeName(type);
    }
}

// A memory sized to the type's largest layout at the rate plays exactly what the largest
// memory plays, past the point where the smaller one has wrapped around: the largest
// layout (every line and tap at its longest) and a layout change half-way through.
TEST(EmulationTest, MemorySizedToTheLayoutsPlaysAsTheLargest)
{
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate })
        for (const int32_t rate : { 44100, 96000 }) {
            reverb::CEmuSReverb full, sized;
            reverb::CFxSReverb fullCalc(&full, type), sizedCalc(&sized, type);
            fullCalc.setSampleRate(rate);
            sizedCalc.setSampleRate(rate);
            ASSERT_TRUE(sized.sizeMemory(sizedCalc.largestAddress()));
            // The hall's and the room's largest layouts (their loops grow with the shown time)
            // take more than half the memory even at 44.1 kHz.
            if (rate == 44100 && type == ReverbType::kPlate) {
                ASSERT_LT(sized.getMemorySize(), full.getMemorySize()) << typeName(type);
            }
            auto set = [&](int32_t index, int32_t step) {
                fullCalc.setValue(index, step);
                sizedCalc.setValue(index, step);
            };
            const Steps steps = presetSteps(type == ReverbType::kHall ? 0
                    : type == ReverbType::kRoom                       ? 2
                                                                      : 4);
            for (size_t i = 0; i < steps.size(); ++i)
                set(int32_t(i), steps[i]);
            set(reverb::kStepRoomSize, reverb::kRoomSizeRows - 1);
            set(reverb::kStepInitialDelay, 127);
            set(reverb::kStepReverbTime, reverb::kReverbTimeRows - 1);

            constexpr int32_t kBlock = 4096;
            std::vector<double> in(2 * kBlock), a(in.size()), b(in.size());
            uint32_t seed = 3;
            const int32_t blocks = sized.getMemorySize() / kBlock * 5 / 4;
            for (int32_t n = 0; n < blocks; ++n) {
                for (double& v : in) {
                    seed = seed * 1664525u + 1013904223u;
                    v = double(int32_t(seed)) / 2147483648.0 * 0.5;
                }
                if (n == blocks / 2)
                    set(reverb::kStepRoomSize, 7);
                full.process(in.data(), a.data(), kBlock);
                sized.process(in.data(), b.data(), kBlock);
                ASSERT_EQ(a, b) << typeName(type) << " at " << rate << ", block " << n;
            }
        }
}

} // namespace
} // namespace qb::test

namespace qb::test {
namespace {

// Captured outputs of the whole program (every register from the calculator, placeholder
// tables included) over half a second of deterministic noise: a regression guard that
// fails on any change of the program's arithmetic. QB_PRINT_GOLDEN=1 prints fresh rows.
// The second pair of figures was captured when the delay lines held double precision: the
// single-precision lines must stay within rounding noise of that run (below -140 dBFS).
struct GoldenRow {
    const char* name;
    ReverbType type;
    int32_t rate;
    int32_t program;
    double energy[2];
    double samples[4]; // left at 1000, 7000, 15000; right at 22049
    double doubleLineEnergy[2];
    double doubleLineSamples[4];
};

const GoldenRow kGoldenRows[] = {
    { "HallLargeHall", ReverbType::kHall, 44100, 0, { 78.894458255864421, 77.15310708678301 },
        { -0.0042221078283764153, -0.082709727323369855, 0.1230391103273709, -0.088675496788266098 },
        { 78.894458059812436, 77.153106978124953 },
        { -0.004222108109526679, -0.082709722376970066, 0.12303911135535749, -0.08867550124564462 } },
    { "RoomWarmRoom", ReverbType::kRoom, 48000, 2, { 34.835385704041862, 33.46082814002412 },
        { -0.0042878601954952841, -0.056695803578045698, -0.081868210163911603, -0.045008301848072856 },
        { 34.835385776135944, 33.460828249254483 },
        { -0.0042878609827849508, -0.056695803797749605, -0.081868208175520041, -0.045008302394962632 } },
    { "PlatePlate1", ReverbType::kPlate, 96000, 4, { 51.818724234861691, 55.083658319856681 },
        { 0.008982079239583678, 0.020239315270505757, -0.018722472736322025, 0.082207625535201723 },
        { 51.818724209764724, 55.083658325555021 },
        { 0.0089820791223516033, 0.020239311371130331, -0.018722477893566934, 0.082207622295809746 } },
    { "HallPlate2", ReverbType::kHall, 88200, 5, { 29.306636292406377, 28.952576455002955 },
        { 0.0014333821104119072, 0.0080478990110180535, -0.0054311794589564774, -0.023122890634134512 },
        { 29.306636343318285, 28.952576707333609 },
        { 0.0014333821400076849, 0.0080478973934976043, -0.0054311812036100925, -0.023122885589135573 } },
};

class GoldenOutput : public testing::TestWithParam<GoldenRow> { };

TEST_P(GoldenOutput, MatchesTheCapturedRun)
{
    const GoldenRow& row = GetParam();
    reverb::CEmuSReverb emu;
    reverb::CFxSReverb calc(&emu, row.type);
    calc.setSampleRate(row.rate);
    const Steps steps = presetSteps(row.program);
    for (size_t i = 0; i < steps.size(); ++i)
        calc.setValue(int32_t(i), steps[i]);
    constexpr int32_t kFrames = 22050;
    std::vector<double> in(2 * kFrames), out(2 * kFrames);
    uint32_t seed = 1;
    for (double& v : in) {
        seed = seed * 1664525u + 1013904223u;
        v = double(int32_t(seed)) / 2147483648.0 * 0.5;
    }
    // Two blocks, so that the block boundary is part of the run.
    emu.process(in.data(), out.data(), 5000);
    emu.process(in.data() + 10000, out.data() + 10000, kFrames - 5000);
    double energy[2] = { 0.0, 0.0 };
    for (int32_t i = 0; i < kFrames; ++i) {
        energy[0] += out[2 * size_t(i)] * out[2 * size_t(i)];
        energy[1] += out[2 * size_t(i) + 1] * out[2 * size_t(i) + 1];
    }
    const double samples[4] = { out[2000], out[14000], out[30000], out[2 * 22049 + 1] };
    if (std::getenv("QB_PRINT_GOLDEN") != nullptr) {
        std::printf(
            "    { \"%s\", ReverbType::k%s, %d, %d, { %.17g, %.17g }, { %.17g, %.17g, %.17g, %.17g },\n",
            row.name, typeName(row.type), row.rate, row.program, energy[0], energy[1], samples[0], samples[1],
            samples[2], samples[3]);
        return;
    }
    EXPECT_EQ(energy[0], row.energy[0]);
    EXPECT_EQ(energy[1], row.energy[1]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(samples[k], row.samples[k]) << "sample " << k;
    // -140 dBFS on a sample; the energies (about 30 to 80) alike relative to their size.
    constexpr double kRoundingFloor = 1e-7;
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(energy[c], row.doubleLineEnergy[c], kRoundingFloor * row.doubleLineEnergy[c])
            << "side " << c;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(samples[k], row.doubleLineSamples[k], kRoundingFloor) << "sample " << k;
}

INSTANTIATE_TEST_SUITE_P(EmulationTest, GoldenOutput, testing::ValuesIn(kGoldenRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
