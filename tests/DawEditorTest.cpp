// The effects' editors in the test host as a DAW, with the host extension and every effect
// module, over the simulated device, each in a process of its own, driven by xdotool as a
// person drives them: each kind of editor open while the device is unplugged leaves the DAW
// running, and works again once the device is back; in each, two values typed in a row end with
// Return, a third is cancelled by Escape, and a click still works; in the channel strip the
// keys the DAW hands on move a guide knob and an EQ band on the device.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chstrip/ChStripScales.h"
#include "chstrip/editor/OHXAQ_EqGraph.h"
#include "support/SuiteProcesses.h"
#include "testsupport/Wait.h"

namespace {

using namespace qb::test;
using qb::chstrip::OHXAQ_EqGraph;

enum class Kind { kStrip, kAmp, kReverb };

// A value typed into a field at (x, y), and what the device then holds.
struct Typed {
    int x, y;
    const char* text;
    const char* parameter;
    int value;
};

// A press at (x, y), dragged to the right by `drag` pixels (0: a click), changes the parameter.
struct Press {
    int x, y, drag;
    const char* parameter;
};

struct EditorCase {
    const char* name;
    Kind kind;
    Typed first, second;
    const char* cancelled; // typed into the first field and ended with Escape
    Press press;
};

void PrintTo(const EditorCase& c, std::ostream* out)
{
    *out << c.name;
}

// Strip: the Mid and High frequencies, the EQ bypass. CLEAN amp: OUTPUT and DISTORTION, the
// BYPASS LED. Reverb: Diffusion and Room Size, the Reverb Time handle (at the device's 2.51 s).
const EditorCase kEditors[] = {
    { "ChannelStrip", Kind::kStrip, { 418, 177, "1.25k", "FxEqMidFreq", 76 },
        { 505, 177, "8k", "FxEqHsvFreq", 108 }, "2k", { 529, 283, 0, "FxEqBypass" } },
    { "CleanAmp", Kind::kAmp, { 607, 206, "0", "97", 127 }, { 157, 206, "4.2", "91", 42 }, "-6",
        { 608, 67, 0, "87" } },
    { "Reverb", Kind::kReverb, { 336, 96, "5", "FxRevDiff", 5 }, { 336, 81, "20", "FxRevRoomSize", 20 }, "8",
        { 247, 352, 28, "FxRevTime" } },
};

class DawEditors : public SuiteTest {
protected:
    DawEditors()
        : SuiteTest("daw-editors")
    {
    }
    void SetUp() override
    {
        SuiteTest::SetUp();
        if (HasFatalFailure())
            return;
        startDaw(daw);
    }
    void TearDown() override
    {
        if (daw.running())
            endDaw(daw);
        SuiteTest::TearDown();
    }

    // Opens the effect window of that kind as a user does (inserting the effect first, unless
    // the device holds it already) and its editor.
    void openKind(Kind kind, bool inserted = false)
    {
        switch (kind) {
        case Kind::kStrip:
            if (!inserted) {
                ASSERT_TRUE(daw.ask("set 1 insertMode 1"));
            }
            ASSERT_TRUE(deviceComesTo([&] { return deviceValue("ChFxInsPostPatch", 0) > 0; }));
            ASSERT_TRUE(daw.ask("set 1 editInsert 1"));
            openEditor(daw, " 1");
            break;
        case Kind::kAmp:
            if (!inserted) {
                ASSERT_TRUE(daw.ask("set 2 insertMode 2"));
                ASSERT_TRUE(deviceComesTo([&] { return deviceValue("ChFxInsPrePatch", 1) > 0; }));
                ASSERT_TRUE(daw.ask("set 2 effectType 1"));
            }
            ASSERT_TRUE(deviceHolds("ChGtrFxInsPrePatch", 1, 1)) << "the CLEAN amp in the strip's place";
            ASSERT_TRUE(daw.ask("set 2 editInsert 1"));
            openEditor(daw, " 2");
            break;
        case Kind::kReverb:
            ASSERT_TRUE(daw.ask("hwsetup eButton 1"));
            openEditor(daw, "LUM-Q");
            break;
        }
    }
    // The field's value typed and ended with `key`.
    void type(const Typed& field, const char* text, const char* key)
    {
        ASSERT_TRUE(openField(field.x, field.y)) << "no field opened at " << field.x << "," << field.y;
        ASSERT_TRUE(xdotool({ "type", "--", text }));
        ASSERT_TRUE(xdotool({ "key", key }));
    }
    // The press changes its parameter on the device.
    void press(const Press& p)
    {
        const std::optional<int> before = deviceValue(p.parameter, 0);
        ASSERT_TRUE(before);
        std::vector<std::string> script { "mousemove", "--sync", "--window", "HOST", std::to_string(p.x),
            std::to_string(p.y), "mousedown", "1" };
        for (int dx = 14; dx <= p.drag; dx += 14)
            script.insert(script.end(),
                { "mousemove", "--sync", "--window", "HOST", std::to_string(p.x + dx), std::to_string(p.y) });
        ASSERT_TRUE(xdotool(script));
        // Seen while held: a drag's steps are not all in before the release.
        EXPECT_NE(deviceLeaves(p.parameter, 0, *before), before) << p.parameter << " stayed";
        ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    }

    LinePeer daw;
};

class EditorKinds : public DawEditors, public testing::WithParamInterface<EditorCase> { };

// The extension lets the device go (closing the effect windows and terminating its effects)
// while the DAW keeps an editor open.
TEST_P(EditorKinds, AnEditorOpenWhenTheDeviceGoesLeavesTheDawRunningAndWorksWhenItIsBack)
{
    const EditorCase& c = GetParam();
    openKind(c.kind);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(control("unplug"));
    ASSERT_TRUE(daw.ask("wait-close")) << "the extension closed the editor's window";
    ASSERT_TRUE(control("replug"));
    ASSERT_TRUE(daw.ask("panes")) << "the DAW lived on and shows the device again";
    // The project open in the DAW gets its state back: the effect stays inserted (and its
    // window open, which the request below leaves as it is).
    openKind(c.kind, true);
    if (HasFatalFailure())
        return;
    type(c.first, c.first.text, "Return");
    EXPECT_TRUE(deviceHolds(c.first.parameter, 0, c.first.value)) << c.first.parameter;
    press(c.press);
}

// Return and Escape close a field on their press; their releases go to the DAW's window.
TEST_P(EditorKinds, TwoValuesTypedInARowThenEscapeThenAClickAllReachTheDevice)
{
    const EditorCase& c = GetParam();
    openKind(c.kind);
    if (HasFatalFailure())
        return;
    ASSERT_NE(deviceValue(c.first.parameter, 0), c.first.value);
    ASSERT_NE(deviceValue(c.second.parameter, 0), c.second.value);
    type(c.first, c.first.text, "Return");
    ASSERT_TRUE(deviceHolds(c.first.parameter, 0, c.first.value)) << c.first.parameter;
    type(c.second, c.second.text, "Return");
    ASSERT_TRUE(deviceHolds(c.second.parameter, 0, c.second.value)) << "the second value typed";
    type(c.first, c.cancelled, "Escape");
    // The click comes after the cancelled field, so the field had its Escape by then.
    press(c.press);
    EXPECT_EQ(deviceValue(c.first.parameter, 0), c.first.value) << "Escape changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Daw, EditorKinds, testing::ValuesIn(kEditors),
    [](const testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.name); });

// The guide knob (Page Up, Down) and the EQ graph (after a wheel notch on a band: Page Up,
// Right, Left) take the keys the DAW hands on.
TEST_F(DawEditors, StripKeysMoveTheGuideKnobAndTheEqBandOnTheDevice)
{
    openKind(Kind::kStrip);
    if (HasFatalFailure())
        return;
    // The Attack knob clicked opens its guide, which takes the keys.
    const std::optional<int> attack = deviceValue("FxCompAttack", 0);
    ASSERT_TRUE(attack);
    ASSERT_TRUE(xdotool({ "mousemove", "--sync", "--window", "HOST", "89", "71", "click", "1" }));
    ASSERT_TRUE(xdotool({ "key", "Prior" }));
    EXPECT_TRUE(deviceHolds("FxCompAttack", 0, *attack + 10)) << "Page Up takes the coarse step";
    ASSERT_TRUE(xdotool({ "key", "Down" }));
    EXPECT_TRUE(deviceHolds("FxCompAttack", 0, *attack + 9)) << "Down takes the fine step";

    // The mid band's handle, where the graph draws it for the device's values.
    const std::optional<int> frequency = deviceValue("FxEqMidFreq", 0);
    const std::optional<int> gain = deviceValue("FxEqMidGain", 0);
    ASSERT_TRUE(frequency && gain);
    OHXAQ_EqGraph geometry(nullptr, { 285, 57, 496, 132 }, 30010);
    geometry.setGraphRect({ 302, 62, 491, 119 });
    const int x = geometry.freqToX(qb::chstrip::frequency(*frequency));
    const int y = geometry.gainToY(qb::chstrip::gain(*gain));
    // The graph takes the wheel over a handle it sees hovered; a notch before that is the
    // editor's, and the next one is tried.
    ASSERT_TRUE(xdotool({ "mousemove", "--sync", "--window", "HOST", std::to_string(x), std::to_string(y) }));
    std::optional<int> wheeled;
    for (int notch = 0; notch < 5 && !wheeled; ++notch) {
        ASSERT_TRUE(xdotool({ "click", "4" }));
        if (waitUntil([&] { return deviceValue("FxEqMidGain", 0) != gain; }, kSuiteSlowMs / 6))
            wheeled = deviceValue("FxEqMidGain", 0);
    }
    ASSERT_TRUE(wheeled) << "the wheel over the mid band's handle";
    ASSERT_TRUE(xdotool({ "key", "Prior" }));
    EXPECT_TRUE(deviceHolds("FxEqMidGain", 0, *wheeled + 10)) << "Page Up raises the band's gain";
    ASSERT_TRUE(xdotool({ "key", "Right" }));
    EXPECT_TRUE(deviceHolds("FxEqMidFreq", 0, *frequency + 1)) << "Right raises its frequency";
    ASSERT_TRUE(xdotool({ "key", "Left", "Left" }));
    EXPECT_TRUE(deviceHolds("FxEqMidFreq", 0, *frequency - 1)) << "Left lowers it";
}

} // namespace
