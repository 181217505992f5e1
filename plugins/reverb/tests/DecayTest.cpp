// The reverb program's decay against what the module shows: impulse responses of every Reverb
// Time row of every type at its neutral Room Size (where the shown time is the base time),
// with flat High and Low Ratio, their T30 (the Schroeder curve's slope from -5 to -35 dB,
// extrapolated to 60 dB) held to the shown Reverb Time; and the graph's envelope falling at
// the same rate as the sound. QB_PRINT_DECAY=1 prints every row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "support/ReverbAnalysis.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr int32_t kRate = 44100;
constexpr double kTolerance = 0.2;

// The impulse response's T30 of one row, rendered until it is 50 dB below its loudest 100 ms
// (at most three times the shown time and two seconds).
double measuredT30(ReverbType type, int32_t reverbTime)
{
    const double shown = reverbTimeSeconds(type, neutralRoomSize(type), reverbTime);
    const std::vector<double> response
        = programImpulseResponse(type, measurementSteps(type, reverbTime), kRate, 50.0, 3.0 * shown + 2.0);
    const size_t window = kRate / 100;
    return t30FromEnergies(windowEnergies(response, window), double(window) / kRate);
}

class ProgramDecay : public testing::TestWithParam<ReverbType> { };

TEST_P(ProgramDecay, T30FollowsTheShownReverbTimeAndTheGraph)
{
    const ReverbType type = GetParam();
    const bool print = std::getenv("QB_PRINT_DECAY") != nullptr;
    for (int32_t row = 0; row < kReverbTimeSteps; ++row) {
        const double shown = reverbTimeSeconds(type, neutralRoomSize(type), row);
        const double t30 = measuredT30(type, row);
        const double graph = graphT30Seconds(type, measurementSteps(type, row));
        if (print)
            std::printf("%s %2d shown %7.3f s  T30 %7.3f s  ratio %.3f  graph %7.3f s  ratio %.3f\n",
                typeName(type), row, shown, t30, t30 / shown, graph, graph / t30);
        EXPECT_NEAR(t30 / shown, 1.0, kTolerance)
            << typeName(type) << " row " << row << ": shown " << shown << " s, measured " << t30 << " s";
        EXPECT_NEAR(graph / t30, 1.0, kTolerance) << typeName(type) << " row " << row << ": the graph's "
                                                  << graph << " s, the sound's " << t30 << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(DecayTest, ProgramDecay,
    testing::Values(ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate),
    [](const auto& info) { return std::string(typeName(info.param)); });

} // namespace
} // namespace qb::test
