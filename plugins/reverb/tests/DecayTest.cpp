// The reverb program's decay against what the module shows: impulse responses of every Reverb
// Time row of every type at its neutral Room Size (where the shown time is the base time),
// with flat High and Low Ratio, their T30 (the Schroeder curve's slope from -5 to -35 dB,
// extrapolated to 60 dB) held to the shown Reverb Time; and the graph's envelope falling at
// the same rate as the sound. QB_PRINT_DECAY=1 prints every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "support/ReverbAnalysis.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr int32_t kRate = 44100;
constexpr int32_t kWindow = kRate / 100; // 10 ms energy windows
constexpr double kTolerance = 0.2;

// The impulse response's T30 of one row, rendered until it is 50 dB below its loudest 100 ms
// (at most three times the shown time and two seconds).
double measuredT30(ReverbType type, int32_t reverbTime)
{
    CEmuSReverb emulation;
    CFxSReverb calculator(&emulation, type);
    calculator.setSampleRate(kRate);
    const Steps steps = measurementSteps(type, reverbTime);
    for (size_t i = 0; i < steps.size(); ++i)
        calculator.setValue(int32_t(i), steps[i]);
    const double shown = reverbTimeSeconds(type, neutralRoomSize(type), reverbTime);
    const int32_t most = int32_t((3.0 * shown + 2.0) * kRate / kWindow);
    std::vector<double> in(2 * kWindow, 0.0), out(2 * kWindow);
    std::vector<double> energy;
    double loudest = 0.0;
    for (int32_t w = 0; w < most; ++w) {
        in[0] = in[1] = w == 0 ? 1.0 : 0.0;
        calculator.process(in.data(), out.data(), kWindow);
        double e = 0.0;
        for (const double v : out)
            e += v * v;
        energy.push_back(e);
        if (energy.size() >= 10) {
            double recent = 0.0;
            for (size_t k = energy.size() - 10; k < energy.size(); ++k)
                recent += energy[k];
            loudest = std::max(loudest, recent);
            if (recent < loudest * 1e-5)
                break;
        }
    }
    return t30FromEnergies(energy, double(kWindow) / kRate);
}

// The same fit on the graph's envelope at the same settings: its 1 kHz layer from the initial
// delay on, as energy in 10 ms windows.
double graphT30(ReverbType type, int32_t reverbTime)
{
    ReverbDisplayModel model;
    model.setType(type);
    const Steps steps = measurementSteps(type, reverbTime);
    for (int32_t i = 0; i < kParamBypass; ++i)
        model.setStep(i, steps[size_t(i)]);
    std::vector<double> energy;
    const double top = model.level(1, model.attackMs());
    for (double t = 0.0;; t += 10.0) {
        const double db = model.level(1, t + 5.0);
        energy.push_back(std::pow(10.0, db / 10.0));
        if (t > model.attackMs() && db < top - 80.0)
            break;
    }
    return t30FromEnergies(energy, double(kWindow) / kRate);
}

class ProgramDecay : public testing::TestWithParam<ReverbType> { };

TEST_P(ProgramDecay, T30FollowsTheShownReverbTimeAndTheGraph)
{
    const ReverbType type = GetParam();
    const bool print = std::getenv("QB_PRINT_DECAY") != nullptr;
    for (int32_t row = 0; row < kReverbTimeSteps; ++row) {
        const double shown = reverbTimeSeconds(type, neutralRoomSize(type), row);
        const double t30 = measuredT30(type, row);
        const double graph = graphT30(type, row);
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
