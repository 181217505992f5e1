// The register calculator: the delay layout against lists worked out by hand from the
// tables and conversions, the stated edge cases, and sweeps over every step at four rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbTables.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr ReverbType kCalculatorTypes[] = { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate };
constexpr int32_t kRates[] = { 44100, 48000, 88200, 96000 };

// The register pair (write, read) of delay lines 0..17.
constexpr int kLinePairs[18][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 12, 13 }, { 16, 17 }, { 20, 21 },
    { 22, 23 }, { 24, 25 }, { 26, 27 }, { 6, 7 }, { 8, 9 }, { 10, 11 }, { 14, 15 }, { 18, 19 }, { 28, 29 },
    { 30, 31 }, { 32, 33 }, { 34, 35 } };

// A calculator at rate with every step 0, calculated as the core does after a rate change.
struct Calc {
    Calc(ReverbType type, int32_t rate)
        : calc(&emu, type)
    {
        calc.setSampleRate(rate);
        for (int32_t i = 0; i <= kStepMix; ++i)
            calc.setValue(i, 0);
    }
    Calc& set(int32_t index, int32_t step)
    {
        EXPECT_EQ(calc.setValue(index, step), kCalcOk);
        return *this;
    }
    Registers registers() const { return registersOf(emu); }
    std::vector<uint32_t> lineLengths() const
    {
        std::vector<uint32_t> out;
        for (const auto& pair : kLinePairs)
            out.push_back(emu.getAddress(pair[1]) - emu.getAddress(pair[0]));
        return out;
    }
    std::vector<uint32_t> addresses(int first, int last) const
    {
        std::vector<uint32_t> out;
        for (int i = first; i <= last; ++i)
            out.push_back(emu.getAddress(i));
        return out;
    }
    CEmuSReverb emu;
    CFxSReverb calc;
};

TEST(CalculatorTest, HallLayoutReproducesTheWorkedLists)
{
    Calc c(ReverbType::kHall, 44100); // Room Size, Decay and Initial Delay 0
    std::vector<uint32_t> writes;
    for (const auto& pair : kLinePairs)
        writes.push_back(c.emu.getAddress(pair[0]));
    EXPECT_EQ(writes,
        (std::vector<uint32_t> { 0, 9600, 19200, 28800, 38400, 48000, 76800, 105600, 134400, 163200, 172800,
            182400, 192000, 201600, 211200, 240000, 268800, 297600 }));
    EXPECT_EQ(c.emu.getAddress(36), 326400u);
    EXPECT_EQ(c.emu.getAddress(41), 388800u);
    EXPECT_EQ(c.emu.getAddress(46), 456000u);
    EXPECT_EQ(c.emu.getAddress(60), 504000u);
    EXPECT_EQ(c.lineLengths(),
        (std::vector<uint32_t> {
            44, 74, 0, 130, 227, 2406, 3206, 2272, 399, 40, 63, 0, 118, 227, 2806, 3206, 2405, 800 }));
    // a40 would fall below the diffused signal's write point: it sits one cell above it.
    EXPECT_EQ(c.addresses(37, 40), (std::vector<uint32_t> { 326404, 327292, 328244, 326401 }));
    EXPECT_EQ(c.addresses(47, 59),
        (std::vector<uint32_t> { 456295, 456583, 456683, 457173, 457591, 458081, 456175, 456440, 456759,
            457319, 458010, 458643, 458381 }));
    c.set(kStepInitialDelay, 127);
    EXPECT_EQ(c.emu.getAddress(37), 335219u);

    c.set(kStepRoomSize, 31);
    EXPECT_EQ(c.lineLengths(),
        (std::vector<uint32_t> { 438, 721, 0, 1248, 2208, 10823, 5878, 1736, 4402, 381, 594, 0, 1136, 2208,
            11495, 6147, 1737, 5212 }));

    Calc c48(ReverbType::kHall, 48000);
    EXPECT_EQ(c48.lineLengths(),
        (std::vector<uint32_t> {
            47, 80, 0, 141, 248, 2618, 3490, 2472, 435, 43, 68, 0, 128, 248, 3055, 3490, 2617, 871 }));
    EXPECT_EQ(c48.emu.getAddress(36), 326400u);
    EXPECT_EQ(c48.emu.getAddress(60), 504000u);
}

// The rates the reverb runs at are those whose conversions give a second of delay (100000
// units of 10 us, 10000 of 100 us) as the rate's own samples; any other rate, the host rates
// between and beyond them included, would ring longer or shorter than shown.
TEST(CalculatorTest, ExactDelayRatesAreTheRatesTheConversionsHold)
{
    // Within 0.1 %: the multipliers are floored to whole numbers.
    const auto holds = [](int32_t rate) {
        return std::abs(double(delaySamples(rate, 100000)) - rate) <= rate * 1e-3
            && std::abs(double(initialDelaySamples(rate, 10000)) - rate) <= rate * 1e-3;
    };
    const std::span<const int32_t> rates = exactDelayRates();
    EXPECT_EQ(std::vector<int32_t>(rates.begin(), rates.end()),
        (std::vector<int32_t> { 11025, 22050, 25000, 32000, 44100, 48000, 50000, 64000, 88200, 96000 }));
    for (const int32_t rate : rates)
        EXPECT_TRUE(holds(rate)) << rate;
    for (const int32_t rate : { 8000, 16000, 24000, 40000, 90000, 176400, 192000, 384000 })
        EXPECT_FALSE(holds(rate)) << rate;
}

// Room Size 0 and 31 give each row's lengths times m / 65536, floored. The shortcut x 0.441
// (x 0.96 at 96 kHz) is one sample off for some entries, so the exact formula is checked.
TEST(CalculatorTest, RoomSizeRowsGiveFormulaExactLengths)
{
    for (const ReverbType type : kCalculatorTypes)
        for (const int32_t roomSize : { 0, 31 })
            for (const auto& [rate, m] : { std::pair { 44100, 28901ull }, std::pair { 96000, 62914ull } }) {
                Calc c(type, rate);
                c.set(kStepRoomSize, roomSize);
                const auto row = delayRow(type, roomSize);
                std::vector<uint32_t> expected;
                for (const uint16_t x : row)
                    expected.push_back(uint32_t(uint64_t(x) * m / 65536));
                EXPECT_EQ(c.lineLengths(), expected)
                    << typeName(type) << " RS " << roomSize << " at " << rate;
            }
    // The two entries where the shortcut differs.
    Calc room(ReverbType::kRoom, 44100);
    EXPECT_EQ(room.lineLengths()[6], 3740u); // 8483 x 0.441 = 3741.0
    Calc hall(ReverbType::kHall, 96000);
    EXPECT_EQ(hall.lineLengths()[0], 95u); // 100 x 0.96 = 96
}

TEST(CalculatorTest, InitialHallRegistersShowAsTaps)
{
    CSReverb core(nullptr, ReverbType::kHall);
    // c80 x 2 and c83 x 2 of the fixed set, and c87 x 2 = 0.19995 (truncated).
    EXPECT_EQ(core.getTapValue(0), 500);
    EXPECT_EQ(core.getTapValue(1), 1500);
    EXPECT_EQ(core.getTapValue(17), 1199);
    const int32_t delays[] = { 2, 5, 8, 11, 14, 18, 21, 24, 27, 30 };
    const int32_t expected[] = { 514, 5455, 7269, 5151, 904, 514, 6362, 7269, 5453, 1814 };
    for (size_t i = 0; i < std::size(delays); ++i)
        EXPECT_EQ(core.getTapValue(delays[i]), expected[i]) << "tap " << delays[i];
    EXPECT_EQ(core.getTapValue(32), 1);
    EXPECT_EQ(core.getTapValue(-1), 1);
    EXPECT_EQ(core.getTapValueAtRate(0, 2), 0);
    EXPECT_EQ(core.getTapValueAtRate(-48000, 2), 0);
    EXPECT_EQ(core.getTapValueAtRate(48000, 2), 472); // 227 samples at 48 kHz
}

TEST(CalculatorTest, InitialRegisterSetsPerType)
{
    Calc hall(ReverbType::kHall, 44100);
    EXPECT_EQ(hall.emu.getCoefficient(80), -0.25);
    EXPECT_EQ(hall.emu.getCoefficient(81), 0.25);
    EXPECT_EQ(hall.emu.getCoefficient(82), 0.75);
    EXPECT_EQ(hall.emu.getCoefficient(83), 0.25);
    EXPECT_EQ(hall.emu.getCoefficient(169), 25558.0 / 32768.0);
    Calc room(ReverbType::kRoom, 44100);
    EXPECT_EQ(room.emu.getCoefficient(46), 3276.0 / 32768.0);
    EXPECT_EQ(room.emu.getCoefficient(58), -0.25);
    Calc plate(ReverbType::kPlate, 44100);
    EXPECT_EQ(plate.emu.getCoefficient(128), 0.0);
    EXPECT_EQ(plate.emu.getCoefficient(133), 0.0);
    EXPECT_EQ(plate.emu.getCoefficient(172), 0.125);
    for (const ReverbType type : kCalculatorTypes) {
        Calc c(type, 44100);
        for (const int id : { 0, 1, 2, 3 })
            EXPECT_EQ(c.emu.getCoefficient(id), 32767.0 / 32768.0);
        EXPECT_EQ(c.emu.getCoefficient(176), 19660.0 / 32768.0);
    }
}

TEST(CalculatorTest, DiffusionMovesFromDirectToDiffused)
{
    Calc c(ReverbType::kHall, 44100);
    c.set(kStepDiffusion, 0);
    EXPECT_EQ(c.emu.getCoefficient(120), 1.0);
    EXPECT_EQ(c.emu.getCoefficient(121), 0.0);
    EXPECT_EQ(c.emu.getCoefficient(122), 1.0);
    EXPECT_EQ(c.emu.getCoefficient(123), 0.0);
    c.set(kStepDiffusion, 10);
    EXPECT_EQ(c.emu.getCoefficient(120), 0.0);
    EXPECT_EQ(c.emu.getCoefficient(121), 1.0);
    // Steps beyond the range stay at the diffused end instead of going negative.
    c.set(kStepDiffusion, 100);
    EXPECT_EQ(c.emu.getCoefficient(120), 0.0);
    EXPECT_EQ(c.emu.getCoefficient(121), 1.0);
}

TEST(CalculatorTest, MixLawGivesDryAndWetGains)
{
    Calc c(ReverbType::kPlate, 44100);
    auto gains = [&]() {
        return std::vector<double> { c.emu.getCoefficient(180), c.emu.getCoefficient(181),
            c.emu.getCoefficient(182), c.emu.getCoefficient(183) };
    };
    const double quarter = 8191.0 / 32768.0; // 32767 >> 2
    c.set(kStepMix, 64);
    EXPECT_EQ(gains(), (std::vector<double> { quarter, quarter, quarter, quarter }));
    c.set(kStepMix, 1);
    EXPECT_EQ(gains(), (std::vector<double> { quarter, 0.0, quarter, 0.0 }));
    c.set(kStepMix, 127);
    EXPECT_EQ(gains(), (std::vector<double> { 0.0, quarter, 0.0, quarter }));
    c.set(kStepMix, 32); // round(32767 * (31/63)^2) = 7934 -> 1983
    EXPECT_EQ(c.emu.getCoefficient(181), 1983.0 / 32768.0);
}

// DC and Nyquist gain of a register triple (b0, b1, a1).
double dcGain(const CEmuSReverb& e, int first)
{
    return (e.getCoefficient(first) + e.getCoefficient(first + 1)) / (1.0 - e.getCoefficient(first + 2));
}
double nyquistGain(const CEmuSReverb& e, int first)
{
    return (e.getCoefficient(first) - e.getCoefficient(first + 1)) / (1.0 + e.getCoefficient(first + 2));
}

TEST(CalculatorTest, LowRatioShelfIsFlatAtTenAndLimitedPerType)
{
    for (const ReverbType type : kCalculatorTypes) {
        Calc c(type, 44100);
        c.set(kStepLowFreq, 32).set(kStepLowRatio, 10);
        for (const int first : { 7, 13, 31, 37 }) {
            EXPECT_EQ(c.emu.getCoefficient(first), 1.0) << typeName(type);
            EXPECT_NEAR(dcGain(c.emu, first), 1.0, 1e-12);
            EXPECT_NEAR(nyquistGain(c.emu, first), 1.0, 1e-12);
        }
        c.set(kStepLowRatio, 14);
        const double limit = std::pow(10.0, (type == ReverbType::kHall ? 2.0 : 1.0) / 20.0);
        for (const int first : { 7, 13, 31, 37 }) {
            EXPECT_NEAR(dcGain(c.emu, first), limit, 1e-6) << typeName(type);
            EXPECT_NEAR(nyquistGain(c.emu, first), 1.0, 1e-12);
        }
        c.set(kStepLowRatio, 4); // -6 dB
        EXPECT_NEAR(dcGain(c.emu, 7), std::pow(10.0, -6.0 / 20.0), 1e-6);
    }
}

TEST(CalculatorTest, HighRatioTenPutsTheDampingAt20kHz)
{
    for (const ReverbType type : kCalculatorTypes) {
        Calc c(type, 44100);
        c.set(kStepHighRatio, 10);
        const double e = std::tan(std::numbers::pi * 20000.0 / 44100.0);
        for (const int first : { 16, 19, 22, 25, 28, 40 }) {
            EXPECT_DOUBLE_EQ(c.emu.getCoefficient(first), e / (1.0 + e)) << typeName(type) << " c" << first;
            EXPECT_DOUBLE_EQ(c.emu.getCoefficient(first + 2), (1.0 - e) / (1.0 + e));
        }
    }
    // At 32 kHz, 20 kHz lies above 0.46 x the rate: the prewarped value is fixed at 8.
    Calc low(ReverbType::kHall, 32000);
    low.set(kStepHighRatio, 10);
    EXPECT_DOUBLE_EQ(low.emu.getCoefficient(16), 8.0 / 9.0);
}

TEST(CalculatorTest, FilterDesignsMatchWorkedValues)
{
    Calc c(ReverbType::kHall, 44100);
    c.set(kStepHpf, 4).set(kStepLpf, 50); // 32 Hz, 6300 Hz
    for (const int first : { 4, 10 }) {
        EXPECT_NEAR(c.emu.getCoefficient(first), 0.997725567, 1e-9);
        EXPECT_NEAR(c.emu.getCoefficient(first + 1), -0.997725567, 1e-9);
        EXPECT_NEAR(c.emu.getCoefficient(first + 2), 0.995451134, 1e-9);
    }
    for (const int first : { 34, 43 }) {
        EXPECT_NEAR(c.emu.getCoefficient(first), 0.325042433, 1e-9);
        EXPECT_NEAR(c.emu.getCoefficient(first + 1), 0.325042433, 1e-9);
        EXPECT_NEAR(c.emu.getCoefficient(first + 2), 0.349915134, 1e-9);
    }
}

// The device's Q15 words: each within a step of the value, and b0 and b1 together never
// more than half a step off.
TEST(CalculatorTest, DesignWordsRoundJointly)
{
    int corrected = 0;
    for (const int32_t rate : kRates)
        for (const int32_t kind : { kLowPass, kHighPass, kLowShelf })
            for (int32_t f = 0; f < kFrequencyCount; ++f)
                for (const int32_t g : { 54, 60, 64, 65, 66 }) {
                    const FirstOrderDesign d = designFirstOrder(kind, f, g, rate);
                    const double e0 = d.q15[0] - d.b0 * 32768.0;
                    const double e1 = d.q15[1] - d.b1 * 32768.0;
                    if (std::fabs(d.b0 * 32768.0) < 32767.0 && std::fabs(d.b1 * 32768.0) < 32767.0) {
                        ASSERT_LE(std::fabs(e0 + e1), 0.5) << kind << " " << f << " " << g << " " << rate;
                        ASSERT_LT(std::fabs(e0), 1.0);
                        ASSERT_LT(std::fabs(e1), 1.0);
                        corrected += std::fabs(e0) > 0.5 || std::fabs(e1) > 0.5;
                    }
                    ASSERT_LE(std::fabs(d.q15[2] - d.a1 * 32768.0), 0.5);
                }
    EXPECT_GT(corrected, 0); // the correction does occur
}

TEST(CalculatorTest, RefusedInputsChangeNothing)
{
    Calc c(ReverbType::kHall, 44100);
    c.set(kStepRoomSize, 12).set(kStepMix, 90);
    const Registers before = c.registers();
    EXPECT_EQ(c.calc.setValue(16, 5), kCalcBadIndex);
    EXPECT_EQ(c.calc.setValue(-1, 5), kCalcBadIndex);
    EXPECT_EQ(c.calc.setValueByKind(7, 0, 5), kCalcUnknownKind);
    EXPECT_EQ(c.calc.setTapValue(32, 5), kCalcBadIndex);
    EXPECT_EQ(c.registers(), before);
    // Steps are kept clamped to 0..127; taps to their own limits.
    EXPECT_EQ(c.calc.setValueByKind(kCalcKindParameter, kStepDecay, 500), kCalcOk);
    EXPECT_EQ(c.calc.getValue(kStepDecay), 127);
    EXPECT_EQ(c.calc.setValueByKind(kCalcKindTap, 2, 20000), kCalcOk);
    EXPECT_EQ(c.calc.getTapValue(2), 10000);
    EXPECT_EQ(c.calc.setTapValue(5, 40000), kCalcOk);
    EXPECT_EQ(c.calc.getTapValue(5), 30000);
    EXPECT_EQ(c.calc.setTapValue(15, 2500), kCalcOk);
    EXPECT_EQ(c.calc.getTapValue(15), 2000);
}

TEST(CalculatorTest, ProgramsAboveFiveFreezeTheRegisters)
{
    Calc c(ReverbType::kRoom, 44100);
    c.set(kStepMix, 64);
    c.calc.setProgram(6);
    c.calc.applyProgram();
    const Registers frozen = c.registers();
    c.set(kStepMix, 127).set(kStepRoomSize, 20);
    EXPECT_EQ(c.registers(), frozen);
    // Back on a preset the four filter-and-mix groups follow the stored steps again.
    c.calc.setProgram(2);
    c.calc.applyProgram();
    EXPECT_EQ(c.emu.getCoefficient(180), 0.0);
    EXPECT_EQ(c.emu.getAddress(1), frozen.a[1]); // the layout waits for its own change
}

// Coefficients that read each delay line's output, lines 0..17.
constexpr int kLineReaders[18][2] = { { 48, 49 }, { 52, 53 }, { 57, 58 }, { 74, 75 }, { 82, 83 }, { 92, 93 },
    { 96, 97 }, { 98, 99 }, { 102, 103 }, { 61, 62 }, { 65, 66 }, { 70, 71 }, { 78, 79 }, { 86, 87 },
    { 108, 109 }, { 112, 113 }, { 114, 115 }, { 118, 119 } };

// Regions of the delay memory: each line or tap group owns the cells from its write offset
// up to the next region's write offset; reads must stay inside their own region. A line
// without length reads what the region below wrote long ago, so nothing may use it.
std::string regionFault(const Registers& r, ReverbType type)
{
    for (int j = 0; j < 18; ++j)
        if (r.a[size_t(kLinePairs[j][0])] == r.a[size_t(kLinePairs[j][1])]
            && (r.c[size_t(kLineReaders[j][0])] != 0.0 || r.c[size_t(kLineReaders[j][1])] != 0.0))
            return "line " + std::to_string(j) + " has no length but is read";
    struct Region {
        uint32_t write;
        std::vector<uint32_t> reads;
        std::string name;
    };
    std::vector<Region> regions;
    for (int j = 0; j < 18; ++j)
        regions.push_back({ r.a[size_t(kLinePairs[j][0])], { r.a[size_t(kLinePairs[j][1])] },
            "line " + std::to_string(j) });
    const int lastTap = type == ReverbType::kHall ? 13 : 12;
    auto group = [&](int write, int first, int count, const char* name) {
        Region g { r.a[size_t(write)], {}, name };
        for (int k = 0; k < count; ++k)
            g.reads.push_back(r.a[size_t(first + k)]);
        regions.push_back(g);
    };
    group(36, 37, 4, "left early");
    group(41, 42, 4, "right early");
    group(46, 47, lastTap, "left taps");
    group(60, 61, lastTap, "right taps");
    if (type != ReverbType::kHall && (r.a[59] != 0 || r.a[73] != 0))
        return "unused taps a59/a73 not 0";
    for (const uint32_t a : r.a)
        if (a >= uint32_t(CEmuSReverb::kMemoryCells))
            return "address " + std::to_string(a) + " beyond the memory";
    std::sort(
        regions.begin(), regions.end(), [](const Region& x, const Region& y) { return x.write < y.write; });
    for (size_t i = 0; i < regions.size(); ++i) {
        const uint32_t end
            = i + 1 < regions.size() ? regions[i + 1].write : uint32_t(CEmuSReverb::kMemoryCells);
        if (i + 1 < regions.size() && end == regions[i].write)
            return regions[i].name + " shares its write offset";
        for (const uint32_t read : regions[i].reads)
            if (read < regions[i].write || read >= end
                || (read == regions[i].write && regions[i].name.find("line") != 0))
                return regions[i].name + " reads " + std::to_string(read) + " outside "
                    + std::to_string(regions[i].write) + ".." + std::to_string(end);
    }
    return {};
}

bool allFinite(const Registers& r)
{
    return std::all_of(r.c.begin(), r.c.end(), [](double v) { return std::isfinite(v); });
}

TEST(CalculatorTest, LayoutSweepKeepsEveryRegionInsideTheMemory)
{
    for (const ReverbType type : kCalculatorTypes)
        for (const int32_t rate : kRates) {
            Calc c(type, rate);
            // The bound the delay memory is sized by: no layout passes it, the largest meets it.
            const uint32_t bound = c.calc.largestAddress();
            uint32_t largest = 0;
            for (const int32_t initial : { 0, 127 }) {
                c.set(kStepInitialDelay, initial);
                for (int32_t roomSize = 0; roomSize < kRoomSizeRows; ++roomSize) {
                    c.set(kStepRoomSize, roomSize);
                    for (int32_t decay = 0; decay < kDecayRows; ++decay) {
                        c.set(kStepDecay, decay);
                        const Registers r = c.registers();
                        const std::string fault = regionFault(r, type);
                        ASSERT_TRUE(fault.empty()) << typeName(type) << " at " << rate << ": RS " << roomSize
                                                   << " D " << decay << " ID " << initial << ": " << fault;
                        largest = std::max(largest, *std::max_element(r.a.begin(), r.a.end()));
                    }
                }
            }
            EXPECT_EQ(largest, bound) << typeName(type) << " at " << rate;
        }
}

TEST(CalculatorTest, EveryStepOfEveryParameterGivesSoundRegisters)
{
    // Around a preset and around the longest layout, each parameter runs through every step
    // the calculator stores, and one beyond.
    const Steps largest = { 69, 127, 63, 31, 10, 52, 60, 10, 14, 59, 127 };
    for (const ReverbType type : kCalculatorTypes)
        for (const int32_t rate : kRates)
            for (const Steps& base : { presetSteps(0), largest }) {
                Calc c(type, rate);
                for (size_t i = 0; i < base.size(); ++i)
                    c.set(int32_t(i), base[i]);
                for (int32_t index = 0; index < kStepMix + 1; ++index) {
                    for (int32_t step = 0; step <= 128; ++step) {
                        c.set(index, step == 128 ? 1000 : step);
                        const Registers r = c.registers();
                        ASSERT_TRUE(allFinite(r))
                            << typeName(type) << " at " << rate << ": step " << index << " = " << step;
                        const std::string fault = regionFault(r, type);
                        ASSERT_TRUE(fault.empty()) << typeName(type) << " at " << rate << ": step " << index
                                                   << " = " << step << ": " << fault;
                    }
                    c.set(index, base[size_t(index)]);
                }
            }
}

// The recursive parts of the program, with the largest low-shelf boost in the loops: every
// feedback gain stays below one for every Reverb Time row.
TEST(CalculatorTest, RecursionsStayStableForEveryReverbTime)
{
    for (const ReverbType type : kCalculatorTypes) {
        Calc c(type, 44100);
        c.set(kStepLowRatio, 14).set(kStepHighRatio, 10).set(kStepLowFreq, 59);
        const double shelf = dcGain(c.emu, 31);
        for (int32_t row = 0; row < kReverbTimeRows; ++row) {
            c.set(kStepReverbTime, row);
            const CEmuSReverb& e = c.emu;
            const std::string where = std::string(typeName(type)) + " RT " + std::to_string(row);
            // Input diffusers, early and loop-entry all-passes: 2 x the feedback register.
            for (const int id : { 49, 53, 58, 62, 66, 71, 75, 79, 83, 87 })
                EXPECT_LT(std::fabs(2.0 * e.getCoefficient(id)), 1.0) << where << " c" << id;
            // Tap-line feedback through the damping low-pass (gain <= 1).
            EXPECT_LT(std::fabs(e.getCoefficient(148)), 1.0) << where;
            EXPECT_LT(std::fabs(e.getCoefficient(163)), 1.0) << where;
            // Inner loop elements: b = -a makes each an all-pass, or one passes its input
            // through (k = 1, nothing else). The outer ones hold the shelf; their direct share k
            // is at least their recursion gain (an all-pass at equality) and passes the input
            // straight through at 1.
            for (const int first : { 88, 92, 96, 100, 104, 108, 112, 116 }) {
                const double k = 2.0 * e.getCoefficient(first);
                const double beta = 2.0 * e.getCoefficient(first + 3);
                const bool outer = first == 88 || first == 104;
                if (k == 1.0) {
                    EXPECT_EQ(e.getCoefficient(first + 1), 0.0) << where << " c" << first;
                    EXPECT_EQ(e.getCoefficient(first + 2), 0.0) << where << " c" << first;
                    if (!outer) {
                        EXPECT_EQ(beta, 0.0) << where << " c" << first;
                    }
                } else if (outer) {
                    EXPECT_GE(k, std::fabs(beta)) << where << " c" << first;
                    EXPECT_DOUBLE_EQ(2.0 * e.getCoefficient(first + 1), 1.0 - std::fabs(k)) << where;
                } else {
                    EXPECT_DOUBLE_EQ(beta, -k) << where << " c" << first;
                    EXPECT_DOUBLE_EQ(2.0 * e.getCoefficient(first + 1), 1.0 - std::fabs(k)) << where;
                }
                EXPECT_LT(std::fabs(beta) * (outer ? shelf : 1.0), 1.0) << where << " c" << first;
            }
        }
    }
}

// Energy of frames [from, to) of an impulse response.
double energy(const std::vector<double>& out, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += out[i] * out[i];
    return sum;
}

TEST(CalculatorTest, ImpulseResponsesDecay)
{
    constexpr size_t kRate = 44100;
    for (const ReverbType type : kCalculatorTypes)
        for (const int32_t row : { 0, 34, 69 }) {
            CEmuSReverb emu;
            CFxSReverb calc(&emu, type);
            calc.setSampleRate(int32_t(kRate));
            Steps steps = presetSteps(0);
            steps[kStepReverbTime] = row;
            steps[kStepLowRatio] = 14;
            steps[kStepHighRatio] = 10;
            for (size_t i = 0; i < steps.size(); ++i)
                calc.setValue(int32_t(i), steps[i]);
            const size_t frames = 4 * kRate;
            std::vector<double> in(2 * frames, 0.0), out(2 * frames, 0.0), left(frames);
            in[0] = in[1] = 1.0;
            emu.process(in.data(), out.data(), int32_t(frames));
            for (size_t i = 0; i < frames; ++i) {
                ASSERT_TRUE(std::isfinite(out[2 * i]) && std::fabs(out[2 * i]) < 4.0)
                    << typeName(type) << " RT " << row;
                left[i] = out[2 * i];
            }
            // From the first 0.5 s to the last, with the loops' largest bass boost: the 0.3 s
            // reverb is gone (-40 dB), the 3.7 s one well down, the 30 s one falls.
            const double first = energy(left, 0, kRate / 2);
            const double last = energy(left, frames - kRate / 2, frames);
            EXPECT_GT(first, 1e-9) << typeName(type) << " RT " << row;
            const double drop = row == 69 ? 0.9 : row == 34 ? 0.1 : 1e-4;
            EXPECT_LT(last, first * drop) << typeName(type) << " RT " << row;
        }
}

} // namespace
} // namespace qb::test
