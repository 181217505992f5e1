// The compressor and EQ graphs in the editor's window: the curves drawn are the ones the DSP
// computes (the static curve; the EQ's response as a sine through the core measures it), the
// axes put 632 Hz in the middle of a 401-pixel graph, and drags, wheel turns and keys on the
// EQ handles broadcast exactly one edit each, framed by the messages 1 and 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/editor/OHXAQ_CompGraph.h"
#include "chstrip/editor/OHXAQ_EqGraph.h"
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"
#include "chstrip/testsupport/ChStripEditorRig.h"
#include "editor/EditorTestSupport.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

// Rows of a column whose pixel is within 24 of the colour in every channel.
std::vector<int32_t> rowsOf(EditorHarness& h, int32_t x, int32_t top, int32_t bottom, uint32_t rgb)
{
    std::vector<int32_t> rows;
    for (int32_t y = top; y < bottom; ++y) {
        const uint32_t p = h.pixel(x, y);
        bool close = true;
        for (int shift : { 16, 8, 0 })
            close = close && std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 24;
        if (close)
            rows.push_back(y);
    }
    return rows;
}

// Whether a drawn row lies within a pixel of y.
bool within(const std::vector<int32_t>& rows, int32_t y)
{
    for (int32_t r : rows)
        if (std::abs(r - y) <= 1)
            return true;
    return false;
}

struct CurveCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> plains; // parameter, step
    bool diagonal;
};

class CompressorCurveTest : public testing::TestWithParam<CurveCase> { };

TEST_P(CompressorCurveTest, EveryColumnShowsTheStaticCurve)
{
    ChStripEditorRig rig;
    for (const auto& [parameter, step] : GetParam().plains)
        rig.setPlain(parameter, step);
    rig.open();
    rig.harness().tick(2);
    OHXAQ_CompGraph& graph = *rig.editor().getCompGraph();
    ORect area;
    graph.getGraphRect(area);
    ASSERT_EQ(area, (ORect { 174, 62, 231, 119 }));
    for (int32_t i = 0; i < area.width(); ++i) {
        const int32_t expected
            = area.top + graph.levelToY(rig.core().getCompressorCurveDb(graph.xToLevel(i)));
        if (GetParam().diagonal) {
            ASSERT_EQ(expected, area.bottom - 1 - i) << "column " << i;
        }
        const auto rows = rowsOf(rig.harness(), area.left + i, area.top, area.bottom, 0xCCCCCC);
        ASSERT_TRUE(within(rows, expected)) << "column " << i << " expected row " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, CompressorCurveTest,
    testing::Values(CurveCase { "RatioOneToOne", { { kRatio, 0 } }, true },
        // Drive 0 without offset puts the threshold at exactly 0 dB: the hard knee there.
        CurveCase { "ThresholdAtZero", { { kDrive, 0 }, { kThresholdOffset, 100 }, { kRatio, 60 } }, true },
        CurveCase { "SoftKneeDriven", { { kDrive, 150 }, { kRatio, 90 }, { kKnee, kKneeSoft } }, false },
        CurveCase { "HardKneeLimiting", { { kDrive, 100 }, { kRatio, 120 }, { kKnee, kKneeHard } }, false }),
    [](const testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// The EQ's magnitude at f, measured: a sine through the core (compressor bypassed), its level
// out over its level in once the sections and smoothers settled.
double measuredDb(Channel_Strip& core, double f)
{
    constexpr double kRate = 44100.0;
    constexpr int kSettle = 13230, kMeasure = 22050, kBlock = 441;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* in[] = { inL.data(), inR.data() };
    float* out[] = { outL.data(), outR.data() };
    double sumIn = 0.0, sumOut = 0.0;
    for (int n = 0; n < kSettle + kMeasure; n += kBlock) {
        for (int i = 0; i < kBlock; ++i)
            inL[size_t(i)] = inR[size_t(i)] = float(0.25 * std::sin(2.0 * M_PI * f * (n + i) / kRate));
        core.processBlock(in, out, kBlock, 1);
        if (n < kSettle)
            continue;
        for (int i = 0; i < kBlock; ++i) {
            sumIn += double(inL[size_t(i)]) * inL[size_t(i)];
            sumOut += double(outL[size_t(i)]) * outL[size_t(i)];
        }
    }
    return 10.0 * std::log10(sumOut / sumIn);
}

TEST(EqGraphTest, TheSumCurveIsTheResponseTheDspMeasures)
{
    ChStripEditorRig rig;
    const std::pair<int32_t, int32_t> settings[] = { { kCompBypass, 1 }, { kLowF, 32 }, { kLowG, 240 },
        { kMidF, 72 }, { kMidG, 90 }, { kMidQ, 20 }, { kHighF, 112 }, { kHighG, 135 } };
    for (const auto& [parameter, step] : settings)
        rig.setPlain(parameter, step);
    rig.open();
    rig.harness().tick(2);
    OHXAQ_EqGraph& graph = *rig.editor().getEqGraph();
    ORect area;
    graph.getGraphRect(area);
    ASSERT_EQ(area, (ORect { 302, 62, 491, 119 }));
    ASSERT_EQ(graph.frequencyCache().size(), 189u);
    for (int32_t i : { 3, 25, 52, 80, 100, 123, 140, 160, 186 }) {
        const double f = graph.frequencyCache()[size_t(i)];
        const double measured = measuredDb(rig.core(), f);
        EXPECT_NEAR(measured, rig.core().getEqResponse(f, 0), 0.05) << f << " Hz";
        const auto rows = rowsOf(rig.harness(), area.left + i, area.top, area.bottom, 0xFFFFFF);
        EXPECT_TRUE(within(rows, graph.gainToY(measured)))
            << "column " << i << " (" << f << " Hz, " << measured << " dB)";
    }
}

TEST(EqGraphTest, AxesOfAGraph401PixelsWide)
{
    OHXAQ_EqGraph graph(nullptr, { 0, 0, 420, 80 }, kTagEqGraph);
    graph.setGraphRect({ 10, 5, 411, 75 });
    // The geometric middle of 20 Hz .. 20 kHz lies at column 200.
    EXPECT_NEAR(graph.frequencyCache()[200], 632.456, 0.001);
    EXPECT_EQ(graph.freqToX(632.0), 210);
    EXPECT_EQ(graph.freqToX(20.0), 10);
    EXPECT_EQ(graph.freqToX(20000.0), 410);
    // +20 dB at the top row, -20 dB at the last, 0 dB halfway, half-way values rounded away
    // from zero.
    EXPECT_EQ(graph.gainToY(20.0), 5);
    EXPECT_EQ(graph.gainToY(-20.0), 74);
    EXPECT_EQ(graph.gainToY(0.0), 40);
    EXPECT_DOUBLE_EQ(graph.yToGain(5), 20.0);
    EXPECT_DOUBLE_EQ(graph.yToGain(74), -20.0);
}

// The editor's EQ graph with a second listener that hears what the graph broadcasts.
class EqGestureTest : public testing::Test {
protected:
    void SetUp() override
    {
        rig_.open();
        rig_.harness().tick(2);
        graph_ = rig_.editor().getEqGraph();
        heard_ = std::make_unique<HeardLog>(&rig_.storage());
        graph_->addListener(heard_.get());
    }
    OPoint handle(int32_t band) const
    {
        ORect r;
        graph_->getHandleRect(band, r);
        return centreOf(r);
    }
    EditorHarness& h() { return rig_.harness(); }

    ChStripEditorRig rig_;
    OHXAQ_EqGraph* graph_ = nullptr;
    std::unique_ptr<HeardLog> heard_;
};

TEST_F(EqGestureTest, ShiftAndAFourPixelDownwardMoveChangeTheGainOnly)
{
    const int32_t frequency = rig_.plain(kMidF);
    const OPoint at = handle(2);
    h().press(at, kOMousePrimary, kOModShift);
    h().move({ at.x + 1, at.y + 4 }, kOModShift);
    h().release({ at.x + 1, at.y + 4 }, kOModShift);
    // 4 pixels are 2.86 dB of the 56-pixel, 40 dB axis: Mid G from 0.0 to -2.9 dB (step 151).
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1", "13:151", "m0" }));
    EXPECT_EQ(rig_.plain(kMidF), frequency) << "the frequency stays";
}

TEST_F(EqGestureTest, AFreeDragMovesFrequencyAndGain)
{
    const OPoint at = handle(3);
    h().press(at);
    h().move({ at.x - 20, at.y - 7 });
    h().release({ at.x - 20, at.y - 7 });
    ASSERT_EQ(heard_->log.size(), 4u);
    EXPECT_EQ(heard_->log.front(), "m1");
    EXPECT_EQ(heard_->log[1].substr(0, 3), "10:");
    EXPECT_EQ(heard_->log[2].substr(0, 3), "11:");
    EXPECT_EQ(heard_->log.back(), "m0");
    EXPECT_LT(rig_.plain(kHighF), 112);
    EXPECT_GT(rig_.plain(kHighG), 180);
}

TEST_F(EqGestureTest, AltDragsTheMidQThenLeftAndRightStepIt)
{
    const int32_t q = rig_.plain(kMidQ);
    const OPoint at = handle(2);
    h().press(at, kOMousePrimary, kOModAlt);
    h().move({ at.x + 5, at.y - 3 }, kOModAlt);
    h().release({ at.x + 5, at.y - 3 }, kOModAlt);
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1", "14:" + std::to_string(q + 8), "m0" }));
    heard_->log.clear();
    h().keyDown(kOKeyLeft);
    h().keyUp(kOKeyLeft);
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1", "14:" + std::to_string(q + 7), "m0" }));
}

TEST_F(EqGestureTest, AWheelNotchOverTheLowHandleStepsLowGainThenLeavingEndsTheEdit)
{
    const int32_t frequency = rig_.plain(kLowF);
    const OPoint at = handle(1);
    h().input.setPointer(at);
    h().tick();
    EXPECT_TRUE(h().wheel(1));
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1", "16:181" }));
    // Leaving the handles ends the wheel edit at the next look.
    h().input.setPointer({ at.x, at.y + 30 });
    h().tick();
    EXPECT_EQ(heard_->log.back(), "m0");
    // Left and Right after a wheel on the low band: its frequency, as no Q drag came before.
    heard_->log.clear();
    h().keyDown(kOKeyRight);
    h().keyUp(kOKeyRight);
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1", "15:" + std::to_string(frequency + 1), "m0" }));
}

TEST_F(EqGestureTest, AfterAQDragLeftAndRightOnTheLowBandDoNothing)
{
    const OPoint mid = handle(2);
    h().press(mid, kOMousePrimary, kOModAlt);
    h().move({ mid.x + 3, mid.y }, kOModAlt);
    h().release({ mid.x + 3, mid.y }, kOModAlt);
    h().input.setPointer(handle(1));
    h().tick();
    h().wheel(1);
    heard_->log.clear();
    EXPECT_FALSE(h().keyDown(kOKeyLeft));
    EXPECT_TRUE(heard_->log.empty());
}

TEST_F(EqGestureTest, HandlesAreHitTwoPixelsOutsideNotThreeAndMidWinsOverLow)
{
    ORect r;
    graph_->getHandleRect(1, r);
    EXPECT_EQ(graph_->hitTestHandle({ r.left - 2, r.top + 5 }), 1);
    EXPECT_EQ(graph_->hitTestHandle({ r.left - 3, r.top + 5 }), -1);
    EXPECT_EQ(graph_->hitTestHandle({ r.right + 1, r.top + 5 }), 1);
    EXPECT_EQ(graph_->hitTestHandle({ r.right + 2, r.top + 5 }), -1);
    // The mid band moved onto the low one: both handles hold the point, mid wins.
    rig_.setPlain(kMidF, rig_.plain(kLowF));
    rig_.setPlain(kMidG, rig_.plain(kLowG));
    h().tick();
    EXPECT_EQ(graph_->hitTestHandle(handle(1)), 2);
}

TEST_F(EqGestureTest, HoverShowsTheHandAndLightsTheBandUnlessAGuideIsOpen)
{
    h().input.setPointer(handle(3));
    h().tick();
    EXPECT_EQ(h().input.windowCursor, kOCursorHand);
    EXPECT_TRUE(graph_->isHovered(3));
    h().input.setPointer({ 400, 125 });
    h().tick();
    EXPECT_EQ(h().input.windowCursor, kOCursorArrow);
    EXPECT_FALSE(graph_->isHovered(3));
    // A guide knob open elsewhere (Attack's, by the wheel) keeps the graph from reacting.
    h().input.setPointer({ 89, 71 });
    h().tick();
    h().wheel(1);
    h().tick(8);
    ASSERT_TRUE(rig_.editor().isAnyGuideOpen());
    h().input.setPointer(handle(3));
    h().tick();
    EXPECT_EQ(h().input.windowCursor, kOCursorArrow);
    EXPECT_FALSE(graph_->isHovered(3));
}

} // namespace
} // namespace qb::test
