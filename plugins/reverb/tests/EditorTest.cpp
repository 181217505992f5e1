// The reverb editor headless on its own art, on an injected clock: what each build shows for
// every preset (pixels at the layers' origins), zoom buttons that repeat while held, the
// zoom menu, the step keys on the zoom controls, the parameter box's slide, the about box,
// handles and value fields that write parameters, and the view settings kept across closing
// and opening.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/OParameterStorageBase.h"
#include "gui/widgets/OControl.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"
#include "reverb/editor/OSReverbEditor.h"
#include "reverb/editor/OSReverbGraph.h"
#include "reverb/editor/OSReverbKnob.h"
#include "reverb/editor/OSReverbMatrixMenu.h"
#include "reverb/editor/OSReverbParaBox.h"
#include "reverb/editor/OSReverbTextEdit.h"
#include "support/ReverbEditorFixture.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

constexpr OPoint kZoomOut { 492, 394 };
constexpr OPoint kZoomIn { 509, 394 };
constexpr OPoint kZoomMenu { 459, 394 };
constexpr OPoint kTitleBar { 300, 13 };
constexpr OPoint kLogo { 44, 13 };
constexpr uint32_t kLineColors[3] = { 0x0000FF, 0x008BFF, 0x00CCFF };

OPoint inWindow(const OPoint& graphPoint)
{
    return { graphPoint.x + OSReverbEditor::kGraphRect.left, graphPoint.y + OSReverbEditor::kGraphRect.top };
}

const char* typeName(ReverbType type)
{
    return type == ReverbType::kHall ? "Hall" : type == ReverbType::kRoom ? "Room" : "Plate";
}

struct PresetCase {
    ReverbType type;
    int32_t program;
};

class PresetPicture : public testing::TestWithParam<PresetCase> { };

// Every build draws every preset: the grid, three layers standing on their frequency origins
// in their line colours, and the reverb-time and filter curves on the floor and wall.
TEST_P(PresetPicture, LayersStandOnTheirOriginsInTheirColours)
{
    const PresetCase& c = GetParam();
    ReverbEditorSession s(c.type, c.program);
    s.open();
    int32_t w = 0, h = 0;
    s.editor.getSize(w, h);
    EXPECT_EQ(w, 530);
    EXPECT_EQ(h, 450);
    const std::string name
        = std::string(typeName(c.type)) + "-" + reverbProgramDescriptors()[size_t(c.program)].name;
    s.shot(name);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(
            s.rgb(inWindow(kLayerOrigins[size_t(i)]).x, inWindow(kLayerOrigins[size_t(i)]).y), kLineColors[i])
            << "layer " << i;
    // The reverb-time curve in magenta on the floor where 20 Hz lies.
    const OPoint rt = inWindow(s.editor.graph()->reverbTimeCurve().points[0]);
    EXPECT_EQ(s.rgb(rt.x, rt.y), 0xFF00FFu);
    // Nothing that is no number went into a curve.
    for (int32_t i = 0; i < 3; ++i)
        for (const OPoint& p : s.editor.graph()->layer(i).points)
            ASSERT_TRUE(p.y >= 128 && p.y <= 272) << p.y;
}

INSTANTIATE_TEST_SUITE_P(EditorTest, PresetPicture, testing::ValuesIn([] {
    std::vector<PresetCase> cases;
    for (const ReverbType t : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate })
        for (int32_t p = 0; p < kReverbProgramCount; ++p)
            cases.push_back({ t, p });
    return cases;
}()),
    [](const auto& info) {
        std::string n = std::string(typeName(info.param.type))
            + reverbProgramDescriptors()[size_t(info.param.program)].name;
        std::erase(n, ' ');
        return n;
    });

// Each build shows its own background and the type's strips of its type-aware controls.
TEST(EditorTest, EachBuildShowsItsTypesArt)
{
    uint32_t background[3] = {};
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        ReverbEditorSession s(type);
        s.open();
        background[int(type)] = s.rgb(265, 430);
        EXPECT_EQ(s.editor.reverbType(), int(type));
        for (int32_t i = 0; i < s.editor.getControls().count(); ++i) {
            OControl* c = s.editor.getControls().at(i);
            if (auto* menu = dynamic_cast<OSReverbMatrixMenu*>(c)) {
                OAnimDesc d;
                menu->getAnimDesc(d);
                EXPECT_EQ(d.offset.y, int(type) * 9 * 15);
            }
        }
    }
    EXPECT_NE(background[0], background[1]);
    EXPECT_NE(background[1], background[2]);
    EXPECT_NE(background[0], background[2]);
}

// Held, the zoom-out button zooms once at once, again after 500 ms, then every 250 ms, and
// stops at 50 s; zoom in at 500 ms changes nothing.
TEST(EditorTest, ZoomButtonRepeatsWhileHeld)
{
    ReverbEditorSession s(ReverbType::kHall);
    s.open();
    OSReverbGraph& graph = *s.editor.graph();
    ASSERT_EQ(graph.getZoomStep(), 4);
    s.harness.press(kZoomOut);
    EXPECT_EQ(graph.getZoomStep(), 5);
    s.harness.tick(49, 10); // 490 ms
    EXPECT_EQ(graph.getZoomStep(), 5);
    s.harness.tick(1, 10); // 500 ms
    EXPECT_EQ(graph.getZoomStep(), 6);
    s.harness.tick(24, 10);
    EXPECT_EQ(graph.getZoomStep(), 6);
    s.harness.tick(1, 10); // 750 ms
    EXPECT_EQ(graph.getZoomStep(), 7);
    s.harness.tick(25, 10); // 1000 ms
    EXPECT_EQ(graph.getZoomStep(), 8);
    s.harness.tick(50, 10);
    EXPECT_EQ(graph.getZoomStep(), 8);
    s.harness.release(kZoomOut);
    s.harness.tick(50, 10);
    EXPECT_EQ(graph.getZoomStep(), 8);
    // Moving out of the button while holding stops the repeat.
    s.harness.press(kZoomIn);
    EXPECT_EQ(graph.getZoomStep(), 7);
    s.harness.move({ 300, 200 });
    s.harness.tick(100, 10);
    EXPECT_EQ(graph.getZoomStep(), 7);
    s.harness.release({ 300, 200 });
    s.editor.setZoomStep(0);
    s.harness.click(kZoomIn);
    EXPECT_EQ(graph.getZoomStep(), 0);
    // The menu follows, and the wheel over a button zooms too (up is in).
    s.harness.move(kZoomOut);
    s.harness.wheel(-1);
    EXPECT_EQ(graph.getZoomStep(), 1);
    s.shot("Hall-zoom-1s");
}

// The zoom menu picks a span from its popup; the wheel moves against its direction and the
// step keys move one span, never beyond the ends.
TEST(EditorTest, ZoomMenuPicksSpans)
{
    ReverbEditorSession s(ReverbType::kHall);
    s.link.menu.answers.push_back(6);
    s.open();
    OSReverbGraph& graph = *s.editor.graph();
    s.harness.click(kZoomMenu);
    ASSERT_EQ(s.link.menu.shown.size(), 1u);
    ASSERT_EQ(s.link.menu.shown[0].items.size(), 9u);
    EXPECT_EQ(s.link.menu.shown[0].items[0].text, "500ms");
    EXPECT_EQ(s.link.menu.shown[0].items[8].text, "50s");
    EXPECT_EQ(graph.getZoomStep(), 6);
    s.harness.move(kZoomMenu);
    s.harness.wheel(1);
    EXPECT_EQ(graph.getZoomStep(), 5);
    s.harness.keyDown(kOKeyDown);
    EXPECT_EQ(graph.getZoomStep(), 6);
    s.harness.keyDown(kOKeyPageUp);
    EXPECT_EQ(graph.getZoomStep(), 5);
    s.editor.setZoomStep(8);
    s.harness.keyDown(kOKeyDown);
    EXPECT_EQ(graph.getZoomStep(), 8);
}

// The step keys on a zoom control that has the focus (it took the wheel last): down keys
// zoom out towards 50 s, up keys in towards 500 ms, one span per key on either button and on
// the menu; other keys are not taken.
struct ZoomKeyRow {
    const char* name;
    OPoint control;
    int32_t key;
    int32_t from; // zoom step before the key
    int32_t expected;
    bool taken;
};

class ZoomKeyTest : public testing::TestWithParam<ZoomKeyRow> { };

TEST_P(ZoomKeyTest, StepsOneSpan)
{
    const ZoomKeyRow& row = GetParam();
    ReverbEditorSession s(ReverbType::kHall);
    s.open();
    s.harness.move(row.control);
    s.harness.tick(); // the pointer's pane takes the wheel
    ASSERT_TRUE(s.harness.wheel(1));
    s.editor.setZoomStep(row.from);
    ASSERT_EQ(s.editor.graph()->getZoomStep(), row.from);
    EXPECT_EQ(s.harness.keyDown(row.key), row.taken);
    s.harness.keyUp(row.key);
    EXPECT_EQ(s.editor.graph()->getZoomStep(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(EditorTest, ZoomKeyTest,
    testing::Values(ZoomKeyRow { "OutButtonDown", kZoomOut, kOKeyDown, 4, 5, true },
        ZoomKeyRow { "OutButtonPageDown", kZoomOut, kOKeyPageDown, 4, 5, true },
        ZoomKeyRow { "OutButtonUp", kZoomOut, kOKeyUp, 4, 3, true },
        ZoomKeyRow { "OutButtonPageUp", kZoomOut, kOKeyPageUp, 4, 3, true },
        ZoomKeyRow { "InButtonDown", kZoomIn, kOKeyDown, 4, 5, true },
        ZoomKeyRow { "InButtonUp", kZoomIn, kOKeyUp, 4, 3, true },
        ZoomKeyRow { "OutButtonAt50s", kZoomOut, kOKeyDown, 8, 8, true },
        ZoomKeyRow { "InButtonAt500ms", kZoomIn, kOKeyPageUp, 0, 0, true },
        ZoomKeyRow { "ButtonLeftNotTaken", kZoomOut, kOKeyLeft, 4, 4, false },
        ZoomKeyRow { "ButtonReturnNotTaken", kZoomIn, kOKeyReturn, 4, 4, false },
        ZoomKeyRow { "MenuPageDown", kZoomMenu, kOKeyPageDown, 4, 5, true },
        ZoomKeyRow { "MenuUp", kZoomMenu, kOKeyUp, 4, 3, true },
        ZoomKeyRow { "MenuUpAt500ms", kZoomMenu, kOKeyUp, 0, 0, true },
        ZoomKeyRow { "MenuRightNotTaken", kZoomMenu, kOKeyRight, 4, 4, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A click on the title bar slides the box closed 2 pixels per 15 ms, hiding the value fields
// at once; another click slides it open and the fields show when it is open.
TEST(EditorTest, ParameterBoxSlides)
{
    ReverbEditorSession s(ReverbType::kHall);
    s.open();
    OSReverbParaBox& box = *s.editor.parameterBox();
    OControl* field = nullptr;
    for (int32_t i = 0; i < s.editor.getControls().count(); ++i)
        if (dynamic_cast<OSReverbTextEdit*>(s.editor.getControls().at(i)) != nullptr)
            field = s.editor.getControls().at(i);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(box.getState(), OSReverbParaBox::kOpen);
    EXPECT_TRUE(field->isVisible());
    s.shot("Hall-box-open");

    s.harness.click(kTitleBar);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kClosing);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(box.getOffset(), 89);
    s.harness.tick(10, 15);
    EXPECT_EQ(box.getOffset(), 69);
    s.shot("Hall-box-closing");
    // Faster ticks step no faster.
    s.harness.tick(10, 5);
    EXPECT_LE(box.getOffset(), 65);
    EXPECT_GE(box.getOffset(), 63);
    s.harness.tick(40, 15);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kClosed);
    EXPECT_EQ(box.getOffset(), 0);
    s.shot("Hall-box-closed");

    s.harness.click(kTitleBar);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kOpening);
    s.harness.tick(20, 15);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kOpening);
    EXPECT_FALSE(field->isVisible());
    s.harness.tick(30, 15);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kOpen);
    EXPECT_TRUE(field->isVisible());
    // The wheel over the title bar: down opens, up closes.
    s.harness.move(kTitleBar);
    s.harness.wheel(1);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kClosing);
    s.harness.wheel(-1);
    EXPECT_EQ(box.getState(), OSReverbParaBox::kOpening);
}

TEST(EditorTest, LogoShowsTheAboutBoxAndAClickHidesIt)
{
    ReverbEditorSession s(ReverbType::kPlate);
    s.open();
    const uint32_t before = s.rgb(300, 300);
    s.harness.click(kLogo);
    s.harness.tick(1);
    EXPECT_NE(s.rgb(300, 300), before);
    s.shot("Plate-about");
    s.harness.click({ 300, 300 });
    s.harness.tick(1);
    EXPECT_EQ(s.rgb(300, 300), before);
}

// Zoom step, auto zoom and the box's state go back into the storage when the editor closes
// and come back when it opens again.
TEST(EditorTest, ViewSettingsSurviveClosingAndOpening)
{
    ReverbEditorSession s(ReverbType::kRoom);
    s.open();
    s.harness.click(kZoomOut);
    s.harness.click(kTitleBar); // closing
    s.close();
    EXPECT_EQ(s.storage().getZoomStep(), 5);
    EXPECT_FALSE(s.storage().isParameterBoxOpen());
    EXPECT_FALSE(s.storage().getAutoZoom());
    s.open();
    EXPECT_EQ(s.editor.graph()->getZoomStep(), 5);
    EXPECT_EQ(s.editor.parameterBox()->getState(), OSReverbParaBox::kClosed);
    // A box that was opening counts as open.
    s.harness.click(kTitleBar);
    s.close();
    EXPECT_TRUE(s.storage().isParameterBoxOpen());
    s.storage().setAutoZoom(true);
    s.open();
    EXPECT_EQ(s.editor.parameterBox()->getState(), OSReverbParaBox::kOpen);
    EXPECT_TRUE(s.editor.graph()->getAutoZoom());
}

// Dragging the Reverb Time handle to the right writes a longer time; the host's edit is the
// step the label's place stands for, and the handle follows the value after the release.
TEST(EditorTest, DraggingAHandleWritesItsParameter)
{
    ReverbEditorSession s(ReverbType::kHall);
    s.open();
    OSReverbKnob& knob = *s.editor.graph()->handleOf(kParamReverbTime);
    const OPoint grab = inWindow(knob.corner() + OPoint { 20, 5 });
    const int32_t before = s.editor.model().getStep(kParamReverbTime);
    s.harness.press(grab);
    s.harness.tick(1);
    EXPECT_EQ(s.editor.graph()->getSelectedParameter(), kParamReverbTime);
    s.harness.move(grab + OPoint { 28, 0 });
    s.harness.tick(1);
    s.shot("Hall-drag-reverb-time");
    s.harness.release(grab + OPoint { 28, 0 });
    s.harness.tick(2);
    ASSERT_FALSE(s.link.edits.empty());
    const TestHostLink::Edit last = s.link.edits.back();
    EXPECT_EQ(last.index, kParamReverbTime);
    const int32_t after = int32_t(std::lround(last.value * 69.0f));
    EXPECT_GT(after, before);
    EXPECT_EQ(s.editor.model().getStep(kParamReverbTime), after);
    // At 4 s, 28 pixels are 400 ms more.
    EXPECT_NEAR(
        reverbTimeSeconds(ReverbType::kHall, 29, after) - reverbTimeSeconds(ReverbType::kHall, 29, before),
        0.4, 0.1);
    EXPECT_FALSE(knob.isDragged());
}

// A value field shows the parameter's text with its unit; typing a value in the unit it
// shows writes the nearest step.
TEST(EditorTest, ValueFieldsShowAndTakeValues)
{
    ReverbEditorSession s(ReverbType::kHall, 0); // Large Hall: 2.509 s
    s.open();
    OSReverbTextEdit* time = nullptr;
    for (int32_t i = 0; i < s.editor.getControls().count(); ++i)
        if (auto* f = dynamic_cast<OSReverbTextEdit*>(s.editor.getControls().at(i));
            f && f->getTag() == kParamReverbTime)
            time = f;
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(time->displayText(), "2.51s");
    const OPoint field { 336, 36 };
    s.harness.click(field);
    s.harness.input.advance(100);
    s.harness.click(field);
    ASSERT_TRUE(time->isFieldOpen());
    for (const char ch : std::string("3.5s"))
        s.harness.keyDown(0, ch);
    s.harness.keyDown(kOKeyReturn);
    ASSERT_FALSE(s.link.edits.empty());
    EXPECT_EQ(s.link.edits.back().index, kParamReverbTime);
    // 3.6 s x 0.965 = 3.474 s is the nearest to 3.5 s at Room Size 29.
    EXPECT_EQ(int32_t(std::lround(s.link.edits.back().value * 69.0f)), 33);
    s.harness.tick(2);
    EXPECT_STREQ(time->displayText(), "3.47s");
    // A Room Size change shows Reverb Time's text again.
    s.setStep(kParamRoomSize, 30);
    EXPECT_STREQ(time->displayText(), "3.60s");
}

} // namespace
} // namespace qb::test
