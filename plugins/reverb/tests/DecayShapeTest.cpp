// Impulse responses rendered by qb318-reverb-render, as a person hears the emulation: how the
// ratio controls shape the decay of each octave band against what the editor's graph draws
// (the graph's factor g(f) times the shown time), and how dense and smooth the tail is.
// QB_PRINT_DECAY=1 prints what each row measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "reverb/CFxSReverb.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "support/ReverbAnalysis.h"
#include "testhost/WavSummary.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr double kRate = 44100.0;

const char* optionOf(ReverbType type)
{
    return type == ReverbType::kHall ? "--hall" : type == ReverbType::kRoom ? "--room" : "--plate";
}

// The settings of a measurement: nothing but the program's decay shapes the tail.
struct Setting {
    ReverbType type;
    int32_t reverbTime;
    int32_t highRatio = 10;
    int32_t lowRatio = 10;
    int32_t roomSize = -1; // the neutral one

    int32_t size() const { return roomSize < 0 ? neutralRoomSize(type) : roomSize; }
    std::array<int32_t, 11> steps() const
    {
        return measurementSteps(type, reverbTime, size(), highRatio, lowRatio);
    }
    double shownSeconds() const { return reverbTimeSeconds(type, size(), reverbTime); }
    // What the graph draws for the band: g(f) times the shown time.
    double graphSeconds(double hz) const { return graphBandSeconds(type, steps(), hz); }
};

// Both channels of the rendered impulse response at the given steps, from the impulse on.
std::array<std::vector<double>, 2> impulseResponses(
    ReverbType type, const std::array<int32_t, 11>& steps, double tailSeconds, int32_t rate = int32_t(kRate))
{
    TempDir dir("reverb-shape");
    const std::string out = dir.file("ir.wav");
    std::vector<std::string> args = { QB_REVERB_RENDER, optionOf(type), "--generate", "impulse", "--seconds",
        "0.2", "--rate", std::to_string(rate), "--tail", std::to_string(tailSeconds) };
    for (size_t i = 0; i < steps.size(); ++i) {
        args.push_back("--step");
        args.push_back(std::to_string(i) + "=" + std::to_string(steps[i]));
    }
    args.push_back(out);
    int status = -1;
    const std::string printed = runProgram(args, status);
    EXPECT_EQ(status, 0) << printed;
    std::vector<float> samples;
    const testhost::WavSummary wav = testhost::summarizeWav(out, &samples);
    EXPECT_TRUE(wav.read && wav.channels == 2 && wav.sampleRate == rate) << wav.error;
    std::array<std::vector<double>, 2> channels;
    for (size_t i = size_t(0.1 * rate) * 2; i + 1 < samples.size(); i += 2) {
        channels[0].push_back(samples[i]);
        channels[1].push_back(samples[i + 1]);
    }
    return channels;
}

// The left channel of the setting's impulse response.
std::vector<double> impulseResponse(const Setting& setting, int32_t rate = int32_t(kRate))
{
    return impulseResponses(setting.type, setting.steps(), 1.6 * setting.shownSeconds() + 0.3, rate)[0];
}

bool printing()
{
    return std::getenv("QB_PRINT_DECAY") != nullptr;
}

// A type and Reverb Time whose loop carries the late decay, at the neutral Room Size.
struct TypeRow {
    const char* name;
    ReverbType type;
    int32_t reverbTime;
};

class BandDecay : public testing::TestWithParam<TypeRow> { };

// Flat ratios leave every band at the time the graph draws. The ratios move each band the
// graph's way, by as much as the program's filters give a pass: Low Ratio's shelf adds at
// most +2 dB (hall) or +1 dB (room, plate) and takes at most 9 dB a pass, where the graph
// draws 1.39 and 0.10 times the time; High Ratio's damping low-pass (at 1 kHz for High
// Ratio 1) takes 3 dB a pass at 1 kHz and 19 dB at 8 kHz, where the graph draws 0.97 and
// 0.43 times. So the ratio settings are held to how far each band moves from the flat one.
TEST_P(BandDecay, FollowsTheGraphsRatios)
{
    const TypeRow& row = GetParam();
    struct Case {
        int32_t highRatio, lowRatio;
        double hz;
        double least, most; // the band's decay against the flat band's
    };
    const Case cases[] = {
        { 10, 14, 125, 1.05, 1.6 }, // longer lows
        { 10, 1, 125, 0.0, 0.7 }, // shorter lows
        { 5, 10, 8000, 0.0, 0.9 }, // shorter highs
        { 1, 10, 8000, 0.0, 0.7 }, // shorter still
        { 1, 10, 1000, 0.6, 1.05 }, // the mids held
    };
    std::map<double, double> flat;
    for (const double hz : { 125.0, 1000.0, 8000.0 }) {
        const Setting setting { row.type, row.reverbTime };
        flat[hz] = octaveT30Seconds(impulseResponse(setting), kRate, hz);
        const double graph = setting.graphSeconds(hz);
        if (printing())
            std::printf("%s flat %5.0f Hz: %6.2f s, graph %6.2f s\n", row.name, hz, flat[hz], graph);
        EXPECT_NEAR(flat[hz] / graph, 1.0, 0.25) << row.name << " at " << hz << " Hz: " << flat[hz]
                                                 << " s where the graph draws " << graph << " s";
    }
    double highRatio5 = 0.0;
    for (const Case& c : cases) {
        const Setting setting { row.type, row.reverbTime, c.highRatio, c.lowRatio };
        const double measured = octaveT30Seconds(impulseResponse(setting), kRate, c.hz);
        const double factor = measured / flat[c.hz];
        if (printing())
            std::printf("%s HR %2d LR %2d %5.0f Hz: %6.2f s, %.2f of flat; graph %6.2f s, %.2f of flat\n",
                row.name, c.highRatio, c.lowRatio, c.hz, measured, factor, setting.graphSeconds(c.hz),
                setting.graphSeconds(c.hz) / Setting { row.type, row.reverbTime }.graphSeconds(c.hz));
        EXPECT_GE(factor, c.least) << row.name << " HR " << c.highRatio << " LR " << c.lowRatio << " at "
                                   << c.hz;
        EXPECT_LE(factor, c.most) << row.name << " HR " << c.highRatio << " LR " << c.lowRatio << " at "
                                  << c.hz;
        if (c.highRatio == 5) {
            highRatio5 = measured;
        } else if (c.highRatio == 1 && c.hz == 8000) {
            EXPECT_LT(measured, highRatio5) << row.name << ": High Ratio 1 damps more than 5";
        }
    }
}

const TypeRow kBandRows[] = {
    { "Hall2s6", ReverbType::kHall, 23 },
    { "Hall4s9", ReverbType::kHall, 46 },
    { "Room3s3", ReverbType::kRoom, 30 },
    { "Room4s9", ReverbType::kRoom, 46 },
    { "Plate3s3", ReverbType::kPlate, 30 },
};
INSTANTIATE_TEST_SUITE_P(DecayShapeTest, BandDecay, testing::ValuesIn(kBandRows),
    [](const auto& info) { return std::string(info.param.name); });

// Where a pass of the program's filters reaches what the graph draws, the band's decay is the
// graph's time itself, within a quarter: Low Ratio 14 at 125 Hz, High Ratio 5 and 1 at 8 kHz
// and High Ratio 1 at 1 kHz, each where its loop's pass is short enough against the time.
struct GraphCase {
    const char* name;
    ReverbType type;
    int32_t reverbTime;
    int32_t highRatio, lowRatio;
    double hz;
    // Where the loop's pass is long (the hall's and the room's 0.5 s at 4.9 s), High Ratio
    // shortens the 8 kHz band to 0.61-0.69 of the graph's time; the plate's Low Ratio 14
    // holds the lows 1.37 times the graph's.
    double tolerance = 0.25;
};

class BandAtGraph : public testing::TestWithParam<GraphCase> { };

TEST_P(BandAtGraph, IsTheGraphsTime)
{
    const GraphCase& c = GetParam();
    const Setting setting { c.type, c.reverbTime, c.highRatio, c.lowRatio };
    const double measured = octaveT30Seconds(impulseResponse(setting), kRate, c.hz);
    const double graph = setting.graphSeconds(c.hz);
    if (printing())
        std::printf("%s: %.2f s, graph %.2f s\n", c.name, measured, graph);
    EXPECT_NEAR(measured / graph, 1.0, c.tolerance)
        << c.name << ": " << measured << " s where the graph draws " << graph;
}

const GraphCase kGraphCases[] = {
    { "Plate3s3LowRatio14At125", ReverbType::kPlate, 30, 10, 14, 125, 0.4 },
    { "Plate3s3HighRatio1At8k", ReverbType::kPlate, 30, 1, 10, 8000 },
    { "Plate3s3HighRatio1At1k", ReverbType::kPlate, 30, 1, 10, 1000 },
    { "Hall2s6HighRatio5At8k", ReverbType::kHall, 23, 5, 10, 8000 },
    { "Hall4s9HighRatio5At8k", ReverbType::kHall, 46, 5, 10, 8000, 0.35 },
    { "Room3s3HighRatio5At8k", ReverbType::kRoom, 30, 5, 10, 8000 },
    { "Room4s9HighRatio1At1k", ReverbType::kRoom, 46, 1, 10, 1000 },
    { "Hall4s9LowRatio14At125", ReverbType::kHall, 46, 10, 14, 125 },
    { "Room4s9LowRatio14At125", ReverbType::kRoom, 46, 10, 14, 125 },
    { "Hall4s9HighRatio1At8k", ReverbType::kHall, 46, 1, 10, 8000, 0.45 },
    { "Room3s3HighRatio1At8k", ReverbType::kRoom, 30, 1, 10, 8000 },
    { "Room4s9HighRatio1At8k", ReverbType::kRoom, 46, 1, 10, 8000, 0.4 },
    { "Room3s3HighRatio1At1k", ReverbType::kRoom, 30, 1, 10, 1000 },
    { "Room4s9HighRatio5At8k", ReverbType::kRoom, 46, 5, 10, 8000 },
};
INSTANTIATE_TEST_SUITE_P(DecayShapeTest, BandAtGraph, testing::ValuesIn(kGraphCases),
    [](const auto& info) { return std::string(info.param.name); });

// The tail where the loop carries the decay: it never repeats at the tap line's period (the
// tap line is fed back only a little) and hardly at the loop's (a pass through the outer
// element's line and each inner element's once), its envelope falls without pulsing or a gap,
// and it turns as dense as noise within a bound of the row and stays dense, at 44.1, 48 and
// 96 kHz, at the neutral Room Size and at 0 and 31. (Beyond about 5 s the plate's loop may not
// lose less a pass than the low shelf can add, and its tap line carries the rest.)
struct TailRow {
    const char* name;
    ReverbType type;
    int32_t reverbTime;
    int32_t roomSize;
    // The most repetition at the loop's period: the plate's loop holds one inner element, which
    // spreads a pass less than the hall's and the room's two.
    double loopRepeatBelow;
    // Seconds from the onset. The hall's and the room's loops pass in 0.5 s at the neutral size
    // (their passes grow from the known row 0's as the shown time does), and their tails turn
    // as dense as noise only after a pass or two: 0.6-1.2 s; at Room Size 0, 0.2-0.3 s. The
    // plate's short loop: within 0.2 s, 0.4 s at Room Size 31.
    double denseWithin;
    // The hall's and the room's known row 0 at Room Size 0: their early part dies away 8.4 dB
    // below the loop's first return.
    double dipBelow = 8.0;
};

void PrintTo(const TailRow& row, std::ostream* os)
{
    *os << row.name;
}

class Tail : public testing::TestWithParam<std::tuple<TailRow, int32_t>> { };

TEST_P(Tail, IsSmoothAndNeverRepeatsTheTapLineOrTheLoop)
{
    const auto& [row, rate] = GetParam();
    const Setting setting { row.type, row.reverbTime, 10, 10, row.roomSize };
    const std::vector<double> response = impulseResponse(setting, rate);
    const double hz = double(rate);
    // The tap line's period: from the line's write point to its sixth tap, fed back from there.
    const double period = delaySamples(rate, earlyLeftRow(row.type, setting.size())[9]) / hz;
    // The loop's: its outer line and its inner elements' lines (5..8) once each.
    const std::span<const uint16_t, kDelayLines> lines = delayRow(row.type, setting.size());
    double loop = 0.0;
    for (size_t line = 5; line <= 8; ++line)
        loop += delaySamples(rate, lines[line]) / hz;
    const double repeat = tailAutocorrelation(response, hz, period - 0.001, period + 0.001);
    // Each inner element's own line (the outer line's with the one nested in it, and the last):
    // printed only, the elements repeat what they hold by nature.
    double inner = 0.0;
    for (const size_t line : { size_t(6), size_t(8) }) {
        const double d
            = (delaySamples(rate, lines[line]) + (line == 6 ? delaySamples(rate, lines[7]) : 0)) / hz;
        if (d > 0.002)
            inner = std::max(inner, tailAutocorrelation(response, hz, d - 0.001, d + 0.001));
    }
    const double loopRepeat = tailAutocorrelation(response, hz, loop - 0.001, loop + 0.001);
    const double flutter = envelopeFlutterDb(response, hz);
    // Density as heard is echoes a second in the audible band, not a sample: above 48 kHz it is
    // measured on the response taken to 48 kHz.
    const std::vector<double> heard = rate > 48000 ? halfRate(response) : response;
    const double heardRate = rate > 48000 ? hz / 2.0 : hz;
    const double dense = echoDensityOnsetSeconds(heard, heardRate);
    const auto [thinnest, least] = leastEchoDensityOnceDense(heard, heardRate);
    const double dip = deepestDipDb(response, hz);
    if (printing())
        std::printf(
            "%s at %d Hz: tap line %.0f ms, autocorrelation there %.3f, loop %.0f ms, there %.3f, "
            "flutter %.2f dB, dense after %.3f s, then at least %.2f (at %.3f s), dip %.1f dB, inner %.3f\n",
            row.name, rate, period * 1000.0, repeat, loop * 1000.0, loopRepeat, flutter, dense, least,
            thinnest, dip, inner);
    EXPECT_LT(repeat, 0.15) << row.name << " at the tap line's " << period * 1000.0 << " ms";
    EXPECT_LT(loopRepeat, row.loopRepeatBelow) << row.name << " at the loop's " << loop * 1000.0 << " ms";
    EXPECT_LT(flutter, 1.0) << row.name;
    EXPECT_LE(dense, row.denseWithin) << row.name;
    // Once dense it stays so, and no gap opens between the early part and the loop's first
    // return (before, the hall's early part died away 30 dB before the loop returned as a
    // burst of a few echoes, density 0.04).
    EXPECT_GE(least, 0.5) << row.name << " thins out at " << thinnest << " s";
    EXPECT_LT(dip, row.dipBelow) << row.name;
}

const TailRow kTailRows[] = {
    { "Hall2s6", ReverbType::kHall, 23, 30, 0.15, 1.2 },
    { "Hall3s3", ReverbType::kHall, 30, 30, 0.15, 1.2 },
    { "Hall4s9", ReverbType::kHall, 46, 30, 0.15, 1.2 },
    { "Hall10s", ReverbType::kHall, 57, 30, 0.15, 1.2 },
    { "Room3s3", ReverbType::kRoom, 30, 19, 0.15, 0.75 },
    { "Room4s9", ReverbType::kRoom, 46, 19, 0.15, 0.75 },
    { "Room10s", ReverbType::kRoom, 57, 19, 0.15, 0.75 },
    { "Plate3s3", ReverbType::kPlate, 30, 15, 0.25, 0.2 },
    { "Plate4s9", ReverbType::kPlate, 46, 15, 0.25, 0.2 },
};
// The smallest and the largest Room Size, at the lowest and the highest rate.
const TailRow kSizeTailRows[] = {
    { "Hall4s9Size0", ReverbType::kHall, 46, 0, 0.15, 0.25 },
    { "Hall4s9Size31", ReverbType::kHall, 46, 31, 0.15, 1.3 },
    { "Room4s9Size0", ReverbType::kRoom, 46, 0, 0.15, 0.35, 9.0 },
    { "Room4s9Size31", ReverbType::kRoom, 46, 31, 0.15, 1.3 },
    { "Plate3s3Size0", ReverbType::kPlate, 30, 0, 0.25, 0.15 },
    { "Plate3s3Size31", ReverbType::kPlate, 30, 31, 0.25, 0.45 },
};

std::string tailName(const testing::TestParamInfo<std::tuple<TailRow, int32_t>>& info)
{
    return std::string(std::get<0>(info.param).name) + "At" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(DecayShapeTest, Tail,
    testing::Combine(testing::ValuesIn(kTailRows), testing::Values(44100, 48000, 96000)), tailName);
INSTANTIATE_TEST_SUITE_P(DecayShapeSizeTest, Tail,
    testing::Combine(testing::ValuesIn(kSizeTailRows), testing::Values(44100, 96000)), tailName);

// The presets as a person first hears them: no gap between the early part and the loop's
// first return, once dense the tail stays so, and no copy of the early part stands over the
// tail as a separate echo.
struct PresetRow {
    const char* name;
    int32_t program;
    ReverbType type;
    // The most a 10 ms level stands over the tail, either channel. Warm Room's tap line carries
    // its decay and repeats at its period: 3.3 dB at 0.34 s. On the hall, Plate2's Room Size 15
    // brings copies of the early reflections over the tail at 0.29 s (by 4.7 dB) and the loop's
    // first return at 0.37 s (by 4.2 dB).
    double echoBelow = 3.0;
};

void PrintTo(const PresetRow& row, std::ostream* os)
{
    *os << row.name;
}

class PresetTail : public testing::TestWithParam<PresetRow> { };

// The late taps into the loops copy the early part; where two landed together (the room's,
// before) Woody Room stood 5.6 dB over its tail at 0.21 s and 5.0 dB at 0.47 s.
TEST_P(PresetTail, HasNoGapNorEchoAndStaysDense)
{
    const PresetRow& row = GetParam();
    const ProgramDescriptor& program = reverbProgramDescriptors()[size_t(row.program)];
    std::array<int32_t, 11> steps {};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = int32_t(program.values[i]);
    const double shown = reverbTimeSeconds(row.type, steps[kStepRoomSize], steps[kStepReverbTime]);
    const auto both = impulseResponses(row.type, steps, 1.6 * shown + 0.3);
    const std::vector<double>& response = both[0];
    const auto [thinnest, least] = leastEchoDensityOnceDense(response, kRate);
    const double dip = deepestDipDb(response, kRate);
    if (printing())
        std::printf("%s: dense after %.3f s, then at least %.2f (at %.3f s), dip %.1f dB\n", row.name,
            echoDensityOnsetSeconds(response, kRate), least, thinnest, dip);
    EXPECT_GE(least, 0.5) << row.name << " thins out at " << thinnest << " s";
    EXPECT_LT(dip, 8.0) << row.name;
    for (size_t channel = 0; channel < 2; ++channel) {
        const EchoOverTail echo = echoOverTail(both[channel], kRate);
        if (printing())
            std::printf("%s channel %zu: %.1f dB over the tail at %.3f s\n", row.name, channel, echo.db,
                echo.seconds);
        EXPECT_LT(echo.db, row.echoBelow)
            << row.name << " channel " << channel << " at " << echo.seconds << " s";
    }
}

const PresetRow kPresetRows[] = {
    { "LargeHall", 0, ReverbType::kHall },
    { "MediumHall", 1, ReverbType::kHall },
    { "WarmRoom", 2, ReverbType::kRoom, 3.5 },
    { "WoodyRoom", 3, ReverbType::kRoom },
    { "Plate1", 4, ReverbType::kPlate },
    { "Plate2", 5, ReverbType::kPlate },
    { "Plate2OnTheHall", 5, ReverbType::kHall, 5.0 },
};
INSTANTIATE_TEST_SUITE_P(DecayShapeTest, PresetTail, testing::ValuesIn(kPresetRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
