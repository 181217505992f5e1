// The graph and its handles without an editor: curve geometry, zoom (stored, hovered and
// automatic), the handles' places and the steps a place stands for, and drags that never
// produce anything outside a parameter's range.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/editor/OSReverbEditor.h"
#include "reverb/editor/OSReverbGraph.h"
#include "reverb/editor/OSReverbKnob.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

float normalized(int32_t parameter, int32_t step)
{
    const ParameterDescriptor& d = reverbParameterDescriptors()[size_t(parameter)];
    return (float(step) - d.min) / (d.max - d.min);
}

struct GraphRig : OSReverbZoomListener {
    ReverbDisplayModel model;
    OSReverbGraph graph { nullptr, OSReverbEditor::kGraphRect, &model };
    std::vector<std::unique_ptr<OSReverbKnob>> knobs;
    std::vector<int32_t> zoomHeard;

    explicit GraphRig(ReverbType type = ReverbType::kHall)
    {
        model.setType(type);
        for (const ReverbHandleGeometry& g : reverbHandleGeometry()) {
            knobs.push_back(std::make_unique<OSReverbKnob>(nullptr, OSReverbEditor::kGraphRect, g, &graph));
            graph.addHandle(knobs.back().get());
        }
        graph.addZoomListener(this);
        // The Large Hall preset.
        const float* preset = reverbProgramDescriptors()[0].values;
        for (int32_t i = 0; i < kParamBypass; ++i)
            set(i, int32_t(preset[i]));
    }
    void set(int32_t parameter, int32_t step)
    {
        graph.parameterChanged(parameter, normalized(parameter, step));
    }
    OSReverbKnob& knob(int32_t parameter) { return *graph.handleOf(parameter); }
    void zoomStepChanged(int32_t step) override { zoomHeard.push_back(step); }
};

const ParameterDescriptor& row(int32_t parameter)
{
    return reverbParameterDescriptors()[size_t(parameter)];
}

TEST(GraphTest, LayersStandOnTheirFrequencyOrigins)
{
    GraphRig rig;
    rig.graph.computeCurves();
    const OPoint origins[3] = { { 60, 272 }, { 90, 242 }, { 120, 212 } };
    for (int32_t i = 0; i < 3; ++i) {
        const auto& points = rig.graph.layer(i).points;
        EXPECT_EQ(points.front(), origins[i]);
        EXPECT_EQ(points.back(), (OPoint { origins[i].x + 280, origins[i].y }));
        for (int32_t k = 0; k < 280; ++k) {
            ASSERT_EQ(points[size_t(k) + 1].x, origins[i].x + k);
            ASSERT_LE(points[size_t(k) + 1].y, origins[i].y);
            ASSERT_GE(points[size_t(k) + 1].y, origins[i].y - 84);
        }
    }
    // The floor and wall curves run from 20 Hz at the front to 20 kHz at the back.
    EXPECT_DOUBLE_EQ(OSReverbGraph::curveFrequency(0), 20.0);
    EXPECT_NEAR(OSReverbGraph::curveFrequency(90), 20000.0, 1e-6);
    const auto& rt = rig.graph.reverbTimeCurve().points;
    const auto& wall = rig.graph.filterCurve().points;
    for (int32_t i = 0; i < 90; ++i) {
        EXPECT_EQ(rt[size_t(i)].y, 293 - i);
        EXPECT_GE(rt[size_t(i)].x, 39 + i);
        EXPECT_EQ(wall[size_t(i)].x, 39 + i);
    }
}

// Before the initial delay and after the level falls past -60 dB a layer lies on its base.
TEST(GraphTest, LayerRisesAfterTheInitialDelayAndFallsBack)
{
    GraphRig rig;
    rig.set(kParamInitialDelay, 127); // 200 ms
    rig.set(kParamReverbTime, 0); // 0.3 s x 0.965 at Room Size 29
    rig.graph.setZoomStep(2); // 2 s
    rig.graph.computeCurves();
    const auto& points = rig.graph.layer(1).points;
    const OPoint origin = rig.graph.layer(1).origin;
    // 2 s over 280 points: 200 ms is point 28.
    for (int32_t k = 0; k < 27; ++k)
        EXPECT_EQ(points[size_t(k) + 1].y, origin.y) << k;
    int32_t top = origin.y;
    for (int32_t k = 28; k < 60; ++k)
        top = std::min(top, points[size_t(k) + 1].y);
    EXPECT_LT(top, origin.y - 40);
    EXPECT_EQ(points[280].y, origin.y);
}

struct AutoZoomRow {
    const char* name;
    int32_t reverbTime;
    int32_t roomSize;
    int32_t initialDelay;
    int32_t step; // the window auto zoom picks
};

class AutoZoom : public testing::TestWithParam<AutoZoomRow> { };

// The first window whose span x 0.95 holds the end time (initial delay + reverb time).
TEST_P(AutoZoom, PicksTheFirstWindowThatHoldsTheEnd)
{
    const AutoZoomRow& r = GetParam();
    GraphRig rig;
    rig.set(kParamReverbTime, r.reverbTime);
    rig.set(kParamRoomSize, r.roomSize);
    rig.set(kParamInitialDelay, r.initialDelay);
    rig.graph.setAutoZoom(true);
    EXPECT_EQ(rig.graph.getZoomStep(), r.step);
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), kZoomSpanMs[size_t(r.step)]);
    ASSERT_FALSE(rig.zoomHeard.empty());
    EXPECT_EQ(rig.zoomHeard.back(), r.step);
    // It follows later changes; off, it stays.
    rig.set(kParamReverbTime, 69);
    EXPECT_EQ(rig.graph.getZoomStep(), 8);
    rig.graph.setAutoZoom(false);
    rig.set(kParamReverbTime, 0);
    EXPECT_EQ(rig.graph.getZoomStep(), 8);
}

INSTANTIATE_TEST_SUITE_P(GraphTest, AutoZoom,
    testing::Values(AutoZoomRow { "EndAt480msShowsOneSecond", 1, 30, 51, 1 },
        AutoZoomRow { "ShortestFitsHalfASecond", 0, 30, 0, 0 },
        AutoZoomRow { "ThirtySecondsNeedsFifty", 69, 30, 0, 8 },
        AutoZoomRow { "LargestRoomOfTwentySeconds", 67, 31, 127, 7 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphTest, ZoomStepsHoverAndInitialDelaySelection)
{
    GraphRig rig;
    rig.graph.setZoomStep(4);
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), 4000.0);
    rig.graph.setZoomStep(9);
    rig.graph.setZoomStep(-1);
    EXPECT_EQ(rig.graph.getZoomStep(), 4);
    rig.graph.setHoverZoom(3);
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), 3000.0);
    rig.graph.setZoomStep(6); // stored; the hover stays on screen
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), 3000.0);
    EXPECT_EQ(rig.zoomHeard.back(), 3);
    rig.graph.setHoverZoom(-1);
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), 10000.0);
    EXPECT_EQ(rig.zoomHeard.back(), 6);
    // Initial Delay selected shows the 500 ms window while it stays selected.
    rig.graph.selectParameter(kParamInitialDelay);
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), 500.0);
    EXPECT_EQ(rig.graph.effectiveZoomStep(), 0);
    rig.graph.selectParameter(kParamDecay);
    EXPECT_DOUBLE_EQ(rig.model.getWindow(), 10000.0);
    rig.graph.selectParameter(11);
    EXPECT_EQ(rig.graph.getSelectedParameter(), kNoParameter);
}

struct RoundTripRow {
    const char* name;
    int32_t parameter;
    int32_t zoomStep; // -1: auto zoom
    int32_t tolerance; // steps
    int32_t inexact; // how many steps may come back as another
    bool withinWindow; // only steps placed inside the window (not clamped at its end)
};

class HandleRoundTrip : public testing::TestWithParam<RoundTripRow> { };

// Every step of a handle placed on the graph reads back from its place as that step (or,
// where places are closer than a pixel, snap to the curve's points or the mapping truncates,
// a step nearby).
TEST_P(HandleRoundTrip, PlaceReadsBackAsTheStep)
{
    const RoundTripRow& r = GetParam();
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        GraphRig rig(type);
        if (r.zoomStep < 0)
            rig.graph.setAutoZoom(true);
        else
            rig.graph.setZoomStep(r.zoomStep);
        OSReverbKnob& knob = rig.knob(r.parameter);
        const int32_t end = std::max(knob.geometry().lineStart.x, knob.geometry().lineEnd.x);
        int32_t inexact = 0;
        int32_t tried = 0;
        const int32_t first = int32_t(row(r.parameter).min);
        const int32_t last = int32_t(row(r.parameter).max);
        for (int32_t step = first; step <= last; ++step) {
            rig.set(r.parameter, step);
            if (!knob.reachable() || (r.withinWindow && knob.corner().x == end))
                continue;
            ++tried;
            const int32_t back = knob.stepAt(knob.corner());
            EXPECT_NEAR(back, step, r.tolerance) << "type " << int(type) << " step " << step;
            inexact += back != step;
        }
        EXPECT_GT(tried, (last - first) / 3) << "type " << int(type);
        EXPECT_LE(inexact, r.inexact) << "type " << int(type);
    }
}

// Reverb Time: g just below 0.4 s is step 0, so step 1's place may read back as 0.
INSTANTIATE_TEST_SUITE_P(GraphTest, HandleRoundTrip,
    testing::Values(RoundTripRow { "ReverbTime", kParamReverbTime, -1, 1, 1, false },
        RoundTripRow { "InitialDelay", kParamInitialDelay, 4, 1, 128, false },
        RoundTripRow { "Decay", kParamDecay, 0, 10, 64, true },
        RoundTripRow { "RoomSize", kParamRoomSize, 5, 1, 32, false },
        RoundTripRow { "Diffusion", kParamDiffusion, 4, 0, 0, false },
        RoundTripRow { "Hpf", kParamHpf, 4, 0, 0, false }, RoundTripRow { "Lpf", kParamLpf, 4, 0, 0, false },
        RoundTripRow { "HighRatio", kParamHighRatio, 7, 1, 10, false },
        RoundTripRow { "LowRatio", kParamLowRatio, 7, 1, 14, false },
        RoundTripRow { "LowFreq", kParamLowFreq, 4, 0, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the settings, a label anywhere in (and beyond) its box stands for a step in range:
// left of the initial delay, at the window's start, with the longest times and the room
// handle beyond the window.
TEST(GraphTest, NoDragPositionLeavesTheRange)
{
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        GraphRig rig(type);
        for (const auto& [initial, time, zoom] : { std::tuple { 127, 0, 0 }, std::tuple { 0, 69, 8 },
                 std::tuple { 64, 20, 3 }, std::tuple { 127, 69, 0 } }) {
            rig.set(kParamInitialDelay, initial);
            rig.set(kParamReverbTime, time);
            rig.graph.setZoomStep(zoom);
            for (auto& knob : rig.knobs) {
                const ReverbHandleGeometry& g = knob->geometry();
                const int32_t lo = int32_t(row(g.parameter).min);
                const int32_t hi = int32_t(row(g.parameter).max);
                for (int32_t x = std::min(g.lineStart.x, g.lineEnd.x) - 5;
                     x <= std::max(g.lineStart.x, g.lineEnd.x) + 5; ++x) {
                    for (int32_t y = std::min(g.lineStart.y, g.lineEnd.y) - 2;
                         y <= std::max(g.lineStart.y, g.lineEnd.y) + 2; y += 4) {
                        const int32_t step = knob->stepAt({ x, y });
                        ASSERT_GE(step, lo) << g.bitmap << " at " << x << "," << y;
                        ASSERT_LE(step, hi) << g.bitmap << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Room Size, High Ratio and Low Ratio can place beyond the window: their handles are active
// only while the window reaches their lowest place.
TEST(GraphTest, HandlesBeyondTheWindowTurnInactive)
{
    GraphRig rig;
    rig.set(kParamInitialDelay, 0);
    rig.set(kParamReverbTime, 60); // 13 s
    rig.graph.setZoomStep(0);
    EXPECT_FALSE(rig.knob(kParamHighRatio).isActive());
    EXPECT_FALSE(rig.knob(kParamLowRatio).isActive());
    EXPECT_TRUE(rig.knob(kParamReverbTime).isActive());
    rig.graph.setZoomStep(8);
    EXPECT_TRUE(rig.knob(kParamHighRatio).isActive());
    EXPECT_TRUE(rig.knob(kParamLowRatio).isActive());
    // The hall's smallest room is a third of its reference time (2.9 s): beyond 500 ms.
    rig.graph.setZoomStep(0);
    EXPECT_FALSE(rig.knob(kParamRoomSize).isActive());
    rig.graph.setZoomStep(2);
    EXPECT_TRUE(rig.knob(kParamRoomSize).isActive());
}

// The places the handles take for one setting, as the graph draws them.
TEST(GraphTest, HandlesSitWhereTheirValuesShow)
{
    GraphRig rig;
    rig.set(kParamInitialDelay, 0);
    rig.set(kParamRoomSize, 30);
    rig.set(kParamReverbTime, 17); // 2.0 s
    rig.graph.setZoomStep(3); // 3 s
    // The end time 2000.1 ms of 3000 ms over 280 pixels from x 36.
    EXPECT_EQ(rig.knob(kParamReverbTime).corner(), (OPoint { 36 + 187, 317 }));
    EXPECT_EQ(rig.knob(kParamReverbTime).pinPoint(), (OPoint { 39 + 187, 318 }));
    // Initial delay always over 500 ms.
    rig.set(kParamInitialDelay, 127);
    EXPECT_EQ(rig.knob(kParamInitialDelay).corner().x, 36 + 112);
    // Frequencies along their diagonal: 1 kHz is half way up three decades (after 20 Hz).
    rig.set(kParamHpf, 34);
    const OPoint hpf = rig.knob(kParamHpf).corner();
    EXPECT_EQ(hpf.x, 36 + 51);
    EXPECT_EQ(hpf.y, 125 - 51);
    rig.set(kParamDiffusion, 5);
    EXPECT_EQ(rig.knob(kParamDiffusion).corner().x, 126 + 140);
}

} // namespace
} // namespace qb::test
