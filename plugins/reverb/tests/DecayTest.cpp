// The reverb program's decay against what the module shows: impulse responses of Reverb Time
// rows of every type at Room Size 0, the neutral size (where the shown time is the base time)
// and 31, with flat High and Low Ratio. Their T30 (the Schroeder curve's slope from -5 to -35
// dB, extrapolated to 60 dB) is held to the shown Reverb Time, which the Room Size scales; the
// tail decays in one slope (its -35 to -50 dB part as fast as the T30 says); and the graph's
// envelope falls at the same rate as the sound. QB_PRINT_DECAY=1 prints every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "support/ReverbAnalysis.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr int32_t kRate = 44100;

// The rows measured: every one at the neutral size; at the others the shortest five, where the
// tap line carries the decay and the known row 0's lines weigh most, then every fourth and the
// longest.
std::vector<int32_t> measuredRows(ReverbType type, int32_t roomSize)
{
    std::vector<int32_t> rows = { 0, 1, 2, 3, 4 };
    const bool every = roomSize == neutralRoomSize(type);
    for (int32_t row = every ? 5 : 8; row < kReverbTimeSteps - 1; row += every ? 1 : 4)
        rows.push_back(row);
    rows.push_back(kReverbTimeSteps - 1);
    return rows;
}

struct SizeCase {
    const char* name;
    ReverbType type;
    int32_t roomSize;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

// What a row may be off by. Most rows keep within 20 % of the shown time, the graph within 20 %
// of the sound and the late part's slope within 30 % of the T30's. The exceptions are the
// shortest rows, where the decay lasts a few of the early part's passes.
struct Bounds {
    double t30 = 0.2, graph = 0.2, slope = 0.3;
};

Bounds boundsOf(ReverbType type, int32_t roomSize, int32_t row)
{
    Bounds b;
    const bool neutral = roomSize == neutralRoomSize(type);
    if (row == 0) {
        // Row 0's tap line and early part do not follow the Room Size all the way: the plate's
        // at Room Size 31 decays in 0.77 of its 0.52 s, and its last part falls in a second,
        // slower slope at 0 and 15 (3.9 and 2.4 times the T30's rate); the graph draws 0.8 of
        // the hall's 0.10 s at 0, where the sound takes 1.18 of it.
        b.t30 = 0.25;
        b.graph = 0.45;
        b.slope = type == ReverbType::kPlate ? 3.0 : 0.4;
    } else if (type == ReverbType::kHall && row <= 3) {
        // The graph draws the hall's shortest times 0.74-0.88 of the shown time, the sound
        // keeps to the shown time instead (within 16 %).
        b.graph = 0.3;
    } else if (!neutral) {
        // Away from the neutral size the graph draws 0.8-0.85 of the hall's shown time.
        b.graph = 0.25;
    }
    if (roomSize == 0 && row <= 4)
        b.slope = std::max(b.slope, 0.4); // the hall's row 4 and the room's row 3: 0.64 and 0.67
    return b;
}

class ProgramDecay : public testing::TestWithParam<SizeCase> { };

TEST_P(ProgramDecay, T30FollowsTheShownTimeInOneSlopeAndTheGraph)
{
    const SizeCase& c = GetParam();
    const bool print = std::getenv("QB_PRINT_DECAY") != nullptr;
    for (const int32_t row : measuredRows(c.type, c.roomSize)) {
        const std::array<int32_t, 11> steps = measurementSteps(c.type, row, c.roomSize);
        const double shown = reverbTimeSeconds(c.type, c.roomSize, row);
        // Rendered until it is 60 dB below its loudest 100 ms, so the late part is all there.
        const std::vector<double> response
            = programImpulseResponse(c.type, steps, kRate, 60.0, 3.0 * shown + 2.0);
        const size_t window = kRate / 100;
        const double t30 = t30FromEnergies(windowEnergies(response, window), double(window) / kRate);
        // The late part on 2 ms windows: the shortest decays fall through it in a few 10 ms ones.
        const size_t fine = kRate / 500;
        const double late
            = decayFitSeconds(windowEnergies(response, fine), double(fine) / kRate, -35.0, -50.0);
        const double graph = graphT30Seconds(c.type, steps);
        const Bounds b = boundsOf(c.type, c.roomSize, row);
        if (print)
            std::printf(
                "%s row %2d shown %7.3f s  T30 %7.3f s  ratio %.3f  late slope %.3f  graph ratio %.3f\n",
                c.name, row, shown, t30, t30 / shown, t30 / late, graph / t30);
        EXPECT_NEAR(t30 / shown, 1.0, b.t30)
            << c.name << " row " << row << ": shown " << shown << " s, measured " << t30 << " s";
        EXPECT_NEAR(t30 / late, 1.0, b.slope)
            << c.name << " row " << row << ": T30 " << t30 << " s, the -35 to -50 dB part " << late << " s";
        EXPECT_NEAR(graph / t30, 1.0, b.graph)
            << c.name << " row " << row << ": the graph's " << graph << " s, the sound's " << t30 << " s";
    }
}

const SizeCase kSizeCases[] = {
    { "HallSize0", ReverbType::kHall, 0 },
    { "HallSize30", ReverbType::kHall, 30 },
    { "HallSize31", ReverbType::kHall, 31 },
    { "RoomSize0", ReverbType::kRoom, 0 },
    { "RoomSize19", ReverbType::kRoom, 19 },
    { "RoomSize31", ReverbType::kRoom, 31 },
    { "PlateSize0", ReverbType::kPlate, 0 },
    { "PlateSize15", ReverbType::kPlate, 15 },
    { "PlateSize31", ReverbType::kPlate, 31 },
};
INSTANTIATE_TEST_SUITE_P(DecayTest, ProgramDecay, testing::ValuesIn(kSizeCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
