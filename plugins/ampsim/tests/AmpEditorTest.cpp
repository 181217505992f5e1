// The four amp editors run headless on their models' storages, with the art the modules carry
// and an injected clock: each control where its model puts it; knobs that take 20 pixels of
// drag per step, leave the area around their value display alone and pass double clicks on it
// to the display, whose typed value goes through the display's analyzer; a display kept for
// two seconds after its entry; the about display shown by the logo and hidden by a click;
// the BYPASS LED as the editor opens; and a picture of each editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ampsim/AmpBuild.h"
#include "ampsim/AmpModule.h"
#include "ampsim/AmpParameters.h"
#include "ampsim/OAboutDisp.h"
#include "ampsim/OClickOnlyButton.h"
#include "ampsim/OCustomAnimDial.h"
#include "ampsim/OQuelinMultiTextView.h"
#include "ampsim/OTKHeritageEditors.h"
#include "ampsim/OTKHeritageFactory.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/TestHostLink.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OVuMeter.h"
#include "sdk/draw/ResourceTable.h"
#include "testsupport/CommaLocale.h"

namespace qb::test {
namespace {

using namespace ampsim;

OPoint centre(const ORect& r)
{
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

ORect rectAt(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return { x, y, x + w, y + h };
}

OParameterStorageBase* newStorage(AmpModel model)
{
    // As the model's module would: its model set as it loads.
    setModuleModel(model);
    return OTKHeritageFactory(model).createParameterStorage(nullptr, 2);
}

// An amp editor opened in the harness on a fresh storage of its model (after `prepare`).
struct AmpEditorRig {
    explicit AmpEditorRig(AmpModel model, const std::function<void(OParameterStorageBase&)>& prepare = {})
        : storage(newStorage(model))
        , editor(makeAmpEditor(model, &link))
        , harness(*editor)
    {
        link.storage = storage.get();
        link.vuBuffer = &meters;
        if (prepare)
            prepare(*storage);
        harness.open();
        // The values the editor opened with end any edit at its first tick: past that first.
        harness.tick();
    }

    template <class T> T* control(int32_t tag) const { return editor->findAmpControl<T>(tag); }
    OCustomAnimDial* knob(int32_t tag) const { return control<OCustomAnimDial>(tag); }
    OPluginFontTextEditControl* display(int32_t tag) const
    {
        return control<OPluginFontTextEditControl>(tag);
    }
    // The last value written to parameter index, or -1 when none was.
    float lastEdit(int32_t index) const
    {
        float v = -1.0f;
        for (const TestHostLink::Edit& e : link.edits)
            if (e.index == index)
                v = e.value;
        return v;
    }
    void doubleClick(const OPoint& at)
    {
        harness.click(at);
        harness.input.advance(100);
        harness.click(at);
    }
    void type(const std::string& text)
    {
        for (char c : text)
            harness.keyDown(0, c);
        harness.keyDown(kOKeyReturn);
    }

    std::unique_ptr<OParameterStorageBase> storage;
    OVuBuffer meters { 4, 0.0f };
    TestHostLink link { &ampEditorArt() };
    std::unique_ptr<OTKHeritageEditor> editor;
    EditorHarness harness;
};

struct Place {
    int32_t tag;
    int32_t x, y;
};

// Each model's editor as the models are laid out (knobs 69 x 74, displays 51 x 11 unless
// given, LED 22 x 24, meters 72 x 3).
struct LayoutRow {
    const char* name;
    AmpModel model;
    int32_t width, height;
    std::vector<Place> knobs;
    Place rotary;
    int32_t positions;
    Place led;
    std::vector<Place> displays;
    ORect wideDisplay; // DRIVE's AMP TYPE display; empty elsewhere
    std::vector<OPoint> meters;
    OPoint aboutLine;
};

const std::vector<Place> kLeadKnobs { { 1, 127, 75 }, { 2, 202, 75 }, { 3, 277, 75 }, { 4, 352, 75 },
    { 5, 427, 75 }, { 6, 502, 75 }, { 7, 577, 75 } };
const std::vector<Place> kLeadDisplays { { 0, 57, 142 }, { 1, 132, 142 }, { 2, 207, 142 }, { 3, 282, 142 },
    { 4, 357, 142 }, { 5, 432, 142 }, { 6, 507, 142 }, { 7, 582, 142 } };
const std::vector<OPoint> kMeters190 { { 243, 171 }, { 243, 176 }, { 378, 171 }, { 378, 176 } };

const LayoutRow kLayoutRows[] = {
    { "Lead", AmpModel::kLead, 691, 190, kLeadKnobs, { 0, 52, 75 }, 2, { 8, 597, 20 }, kLeadDisplays, {},
        kMeters190, { 18, 156 } },
    { "Crunch", AmpModel::kCrunch, 691, 190,
        { { 1, 127, 75 }, { 2, 277, 75 }, { 3, 352, 75 }, { 4, 427, 75 }, { 5, 502, 75 }, { 6, 577, 75 } },
        { 0, 52, 75 }, 2, { 7, 597, 20 },
        { { 0, 57, 142 }, { 1, 132, 142 }, { 2, 282, 142 }, { 3, 357, 142 }, { 4, 432, 142 }, { 5, 507, 142 },
            { 6, 582, 142 } },
        {}, kMeters190, { 18, 156 } },
    { "Clean", AmpModel::kClean, 691, 250,
        { { 0, 52, 134 }, { 1, 127, 134 }, { 2, 202, 134 }, { 3, 277, 134 }, { 4, 352, 134 }, { 5, 427, 134 },
            { 7, 502, 134 }, { 6, 577, 134 }, { 9, 427, 36 }, { 10, 502, 36 } },
        { 8, 352, 36 }, 3, { 11, 597, 55 },
        { { 0, 57, 201 }, { 1, 132, 201 }, { 2, 207, 201 }, { 3, 282, 201 }, { 4, 357, 201 }, { 5, 432, 201 },
            { 7, 507, 201 }, { 6, 582, 201 }, { 8, 357, 103 }, { 9, 432, 103 }, { 10, 507, 103 } },
        {}, { { 243, 231 }, { 243, 236 }, { 378, 231 }, { 378, 236 } }, { 18, 216 } },
    { "Drive", AmpModel::kDrive, 691, 190, kLeadKnobs, { 0, 52, 75 }, 6, { 8, 597, 20 },
        { { 1, 132, 142 }, { 2, 207, 142 }, { 3, 282, 142 }, { 4, 357, 142 }, { 5, 432, 142 },
            { 6, 507, 142 }, { 7, 582, 142 } },
        { 54, 142, 112, 153 }, kMeters190, { 18, 156 } },
};

class AmpEditorLayoutTest : public testing::TestWithParam<LayoutRow> { };

TEST_P(AmpEditorLayoutTest, EveryControlIsWhereTheModelPutsIt)
{
    const LayoutRow& row = GetParam();
    AmpEditorRig rig(row.model);
    int32_t w = 0, h = 0;
    rig.editor->getSize(w, h);
    EXPECT_EQ(w, row.width);
    EXPECT_EQ(h, row.height);

    int32_t knobs = 0;
    for (int32_t i = 0; i < rig.editor->getAmpControls().count(); ++i)
        knobs += dynamic_cast<OCustomAnimDial*>(rig.editor->getAmpControls().at(i)) != nullptr ? 1 : 0;
    EXPECT_EQ(knobs, int32_t(row.knobs.size())) << "no knob beyond the model's";
    for (const Place& k : row.knobs) {
        SCOPED_TRACE("knob " + std::to_string(k.tag));
        OCustomAnimDial* knob = rig.knob(k.tag);
        ASSERT_NE(knob, nullptr);
        ORect r;
        knob->getRect(r);
        EXPECT_EQ(r, rectAt(k.x, k.y, 69, 74));
        EXPECT_EQ(knob->frameCount(), 51);
        EXPECT_EQ(knob->getCompanion(), rig.display(k.tag)) << "its companion is its display";
    }
    for (const Place& d : row.displays) {
        SCOPED_TRACE("display " + std::to_string(d.tag));
        ASSERT_NE(rig.display(d.tag), nullptr);
        ORect r;
        rig.display(d.tag)->getRect(r);
        EXPECT_EQ(r, rectAt(d.x, d.y, 51, 11));
        EXPECT_EQ(rig.display(d.tag)->getOwnerView(), rig.editor->getValueView());
    }
    if (row.wideDisplay.right != 0) {
        ORect r;
        rig.display(0)->getRect(r);
        EXPECT_EQ(r, row.wideDisplay);
    }
    auto* rotary = rig.control<OAnimRotarySwitch>(row.rotary.tag);
    ASSERT_NE(rotary, nullptr);
    ORect r;
    rotary->getRect(r);
    EXPECT_EQ(r, rectAt(row.rotary.x, row.rotary.y, 69, 74));
    EXPECT_EQ(rotary->frameCount(), row.positions);
    auto* led = rig.control<OAnimOnOffButton>(row.led.tag);
    ASSERT_NE(led, nullptr);
    led->getRect(r);
    EXPECT_EQ(r, rectAt(row.led.x, row.led.y, 22, 24));
    EXPECT_EQ(rig.editor->getBypassTag(), row.led.tag);

    ASSERT_EQ(rig.editor->getMeters().count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        OControl* meter = rig.editor->getMeters().at(i);
        EXPECT_EQ(meter->getTag(), i);
        meter->getRect(r);
        EXPECT_EQ(r, rectAt(row.meters[size_t(i)].x, row.meters[size_t(i)].y, 72, 3)) << "meter " << i;
    }
    auto* about = rig.editor->getAboutDisplay();
    ASSERT_NE(about, nullptr);
    about->getRect(r);
    EXPECT_EQ(r, (ORect { 0, 0, row.width, row.height }));
    EXPECT_FALSE(about->isVisible());
    OPoint line1, line2;
    about->getTextPositions(line1, line2);
    EXPECT_EQ(line1, row.aboutLine);
    EXPECT_EQ(line2, (OPoint { row.aboutLine.x, row.aboutLine.y + 12 }));
    EXPECT_EQ(about->firstLine(), "Torvik Heritage Ver 1.0.0");
    auto* button = rig.control<OClickOnlyButton>(OAmpSimCommonEditor::kAboutButtonTag);
    ASSERT_NE(button, nullptr);
    button->getRect(r);
    EXPECT_EQ(r, (ORect { 34, 8, 146, 38 }));
    auto* picture = rig.control<OBitmapPicture>(kONoTag);
    ASSERT_NE(picture, nullptr);
    picture->getRect(r);
    EXPECT_EQ(r, rectAt(646, 167, 36, 18));
}

INSTANTIATE_TEST_SUITE_P(Models, AmpEditorLayoutTest, testing::ValuesIn(kLayoutRows),
    [](const testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

// LEAD's GAIN: knob (127, 75), display (132, 142)-(183, 153).
constexpr int32_t kGain = 1;
constexpr OPoint kGainKnob { 158, 105 };
constexpr OPoint kGainDisplay { 157, 147 };

TEST(AmpKnobTest, TheAreaAroundTheDisplayIsTheDisplaysWidenedAndNarrowed)
{
    AmpEditorRig rig(AmpModel::kLead);
    ORect first, second;
    rig.knob(kGain)->getExclusionRects(first, second);
    EXPECT_EQ(first, (ORect { 127, 138, 196, 153 }));
    EXPECT_EQ(second, (ORect { 153, 128, 162, 153 }));
}

struct DragRow {
    const char* name;
    OPoint by;
    int32_t steps;
};

class AmpKnobDragTest : public testing::TestWithParam<DragRow> { };

TEST_P(AmpKnobDragTest, TwentyPixelsUpOrRightMakeAStep)
{
    const DragRow& row = GetParam();
    AmpEditorRig rig(AmpModel::kLead, [](OParameterStorageBase& s) { s.setNormalized(kGain, 0.5f); });
    // The host's knob mode does not change it.
    rig.editor->setDialMode(ODial::kCircularJump);
    // High on the knob, so that no drag reaches the area around the display.
    const OPoint from { 158, 85 };
    ASSERT_TRUE(rig.harness.press(from));
    // In small moves, as a hand drags.
    for (int32_t k = 1; k <= 4; ++k)
        rig.harness.move(from + OPoint { row.by.x * k / 4, row.by.y * k / 4 });
    rig.harness.release(from + row.by);
    if (row.steps == 0) {
        EXPECT_EQ(rig.lastEdit(kGain), -1.0f) << "nothing was written";
    } else {
        EXPECT_NEAR(rig.lastEdit(kGain), 0.5f + 0.01f * float(row.steps), 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Drags, AmpKnobDragTest,
    testing::Values(DragRow { "NineteenUp", { 0, -19 }, 0 }, DragRow { "TwentyUp", { 0, -20 }, 1 },
        DragRow { "TwentyRight", { 20, 0 }, 1 }, DragRow { "TenUpTenRight", { 10, -10 }, 1 },
        DragRow { "ThirtyNineDown", { 0, 39 }, -1 }, DragRow { "FortyLeft", { -40, 0 }, -2 },
        DragRow { "UpAndLeftCancel", { -30, -30 }, 0 }),
    [](const testing::TestParamInfo<DragRow>& info) { return std::string(info.param.name); });

// However few moves reach the editor (a busy host samples the pointer once per tick), the
// drag ends where the button was let go.
TEST(AmpKnobTest, TheReleasePointEndsTheDrag)
{
    AmpEditorRig rig(AmpModel::kLead, [](OParameterStorageBase& s) { s.setNormalized(kGain, 0.5f); });
    ASSERT_TRUE(rig.harness.press({ 158, 85 }));
    rig.harness.release({ 158, 45 });
    EXPECT_NEAR(rig.lastEdit(kGain), 0.52f, 1e-6f);
}

TEST(AmpKnobTest, ADragPastTheTopTurnsBackFromTheTop)
{
    AmpEditorRig rig(AmpModel::kLead, [](OParameterStorageBase& s) { s.setNormalized(kGain, 0.98f); });
    ASSERT_TRUE(rig.harness.press(kGainKnob));
    rig.harness.move(kGainKnob + OPoint { 0, -60 });
    EXPECT_FLOAT_EQ(rig.lastEdit(kGain), 1.0f);
    rig.harness.move(kGainKnob + OPoint { 0, -40 });
    EXPECT_NEAR(rig.lastEdit(kGain), 0.99f, 1e-6f) << "20 pixels back from the top is one step";
    rig.harness.release(kGainKnob);
}

TEST(AmpKnobTest, TheAreaAroundTheDisplayNeitherStartsNorMovesADrag)
{
    AmpEditorRig rig(AmpModel::kLead, [](OParameterStorageBase& s) { s.setNormalized(kGain, 0.5f); });
    for (OPoint at : { OPoint { 130, 140 }, OPoint { 157, 130 } }) {
        EXPECT_FALSE(rig.harness.press(at)) << at.x << "," << at.y;
        rig.harness.move(at + OPoint { 0, -40 });
        rig.harness.release(at + OPoint { 0, -40 });
    }
    EXPECT_TRUE(rig.link.edits.empty());

    // A drag down from the knob pauses over the display's area and catches up below it.
    ASSERT_TRUE(rig.harness.press(kGainKnob));
    rig.harness.move({ 158, 139 });
    EXPECT_TRUE(rig.link.edits.empty());
    rig.harness.move({ 158, 160 });
    rig.harness.release({ 158, 160 });
    EXPECT_NEAR(rig.lastEdit(kGain), 0.48f, 1e-6f);
}

TEST(AmpKnobTest, APressOnTheDisplayIsPassedOnAndADoubleClickOpensItsField)
{
    AmpEditorRig rig(AmpModel::kLead);
    OPluginFontTextEditControl* display = rig.display(kGain);
    // Below the knob's frame too.
    for (OPoint at : { kGainDisplay, OPoint { 157, 151 } }) {
        rig.doubleClick(at);
        ASSERT_TRUE(display->isFieldOpen()) << at.y;
        EXPECT_EQ(rig.editor->getTrackingPane(), display);
        EXPECT_TRUE(rig.knob(kGain)->isForwarding());
        rig.harness.keyDown(kOKeyEscape);
        EXPECT_FALSE(display->isFieldOpen());
        rig.harness.input.advance(1000);
    }
    // A single press there is nobody's.
    EXPECT_FALSE(rig.harness.press(kGainDisplay));
    rig.harness.release(kGainDisplay);
    EXPECT_FALSE(display->isFieldOpen());
    EXPECT_TRUE(rig.link.edits.empty());
}

struct TypingRow {
    const char* name;
    AmpModel model;
    int32_t tag;
    const char* typed;
    float plain; // -1: refused, nothing written
};

const TypingRow kTypingRows[] = {
    { "KnobTenths", AmpModel::kLead, 1, "4.2", 42 },
    { "OutputLevel", AmpModel::kLead, 7, "-12", 64 },
    { "OutputOwnText", AmpModel::kCrunch, 6, "-11.9dB", 64 },
    { "OutputInf", AmpModel::kDrive, 7, "Inf", 0 },
    { "DistortionOff", AmpModel::kClean, 1, "off", 0 },
    { "DistortionNumber", AmpModel::kClean, 1, "4.2", 42 },
    { "SpeedUpperRow", AmpModel::kClean, 9, "7", 70 },
    { "CommaRefused", AmpModel::kLead, 1, "4,2", -1 },
};

class AmpTypingTest : public LocaleRows<TypingRow> { };

TEST_P(AmpTypingTest, TheTypedValueIsWrittenThroughTheDisplaysAnalyzer)
{
    const TypingRow& r = row();
    AmpEditorRig rig(r.model, [&](OParameterStorageBase& s) { s.setPlain(r.tag, 55.0f); });
    OPluginFontTextEditControl* display = rig.display(r.tag);
    ASSERT_NE(display, nullptr);
    ORect d;
    display->getRect(d);
    rig.doubleClick(centre(d));
    ASSERT_TRUE(display->isFieldOpen());
    rig.type(r.typed);
    EXPECT_FALSE(display->isFieldOpen());
    if (r.plain < 0) {
        EXPECT_EQ(rig.lastEdit(r.tag), -1.0f);
        return;
    }
    EXPECT_NEAR(rig.lastEdit(r.tag), rig.storage->toNormalized(r.tag, r.plain), 1e-6f);
    EXPECT_FLOAT_EQ(rig.storage->getPlain(r.tag), r.plain);
    // Shown in the display's own (C-locale) text.
    rig.harness.tick();
    char expected[256] = {};
    rig.storage->plainToText(r.tag, r.plain, expected, 255);
    EXPECT_STREQ(display->displayText(), expected);
}

INSTANTIATE_TEST_SUITE_P(Models, AmpTypingTest, QB_LOCALE_ROWS(kTypingRows), LocaleRowName());

// After an entry the display stays two seconds while its knob has the focus and nothing else
// is under the mouse; a move onto another control shows that one's at once.
TEST(AmpValueDisplayTest, AnEntrysDisplayStaysTwoSecondsWhileItsKnobHasTheFocus)
{
    AmpEditorRig rig(AmpModel::kLead);
    OPluginFontTextEditControl* gain = rig.display(kGain);
    rig.doubleClick(kGainDisplay);
    rig.type("6");
    // Off every control, on the plate.
    rig.harness.move({ 40, 175 });
    // The two seconds start at the view's first look after the entry.
    rig.harness.tick(1, 10);
    ASSERT_TRUE(gain->isVisible());
    rig.harness.tick(1, 2000);
    EXPECT_TRUE(gain->isVisible()) << "2000 ms after the first look";
    rig.harness.tick(1, 1);
    EXPECT_FALSE(gain->isVisible()) << "2001 ms after";
    EXPECT_EQ(rig.editor->getValueView()->getPinned(), nullptr);
    EXPECT_EQ(rig.editor->getValueView()->getHoverDelay(), 0);

    rig.doubleClick(kGainDisplay);
    rig.type("7");
    rig.harness.move({ 233, 105 });
    rig.harness.tick(1, 10);
    EXPECT_FALSE(gain->isVisible());
    EXPECT_TRUE(rig.display(2)->isVisible()) << "MASTER's display, under the mouse";
}

TEST(AmpValueDisplayTest, AnOpenFieldsDisplayStaysWhereverTheMouseGoes)
{
    AmpEditorRig rig(AmpModel::kLead);
    OPluginFontTextEditControl* gain = rig.display(kGain);
    rig.doubleClick(kGainDisplay);
    rig.harness.move({ 458, 105 });
    rig.harness.tick(5, 500);
    EXPECT_TRUE(gain->isVisible());
    EXPECT_TRUE(gain->isFieldOpen());
}

TEST(AmpAboutTest, TheLogoShowsTheAboutDisplayAndAClickOnItHidesIt)
{
    AmpEditorRig rig(AmpModel::kCrunch);
    OAmpSimAboutDisp* about = rig.editor->getAboutDisplay();
    rig.harness.click({ 60, 20 });
    rig.harness.tick();
    EXPECT_TRUE(about->isVisible());
    // Over a knob, the click is the display's.
    rig.harness.click({ 158, 105 });
    rig.harness.tick();
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(rig.link.edits.empty()) << "no parameter moved";

    // Wheel and keys pass the about button by.
    rig.harness.move({ 60, 20 });
    rig.harness.tick();
    EXPECT_FALSE(rig.harness.wheel(3));
    rig.harness.click({ 60, 20 });
    EXPECT_FALSE(rig.harness.keyDown(kOKeyUp));
    EXPECT_FALSE(rig.harness.keyDown(kOKeyPageDown));
    EXPECT_TRUE(rig.link.edits.empty());
}

// The effect's meter values (input L and R, output L and R) reach the four meters by index.
TEST(AmpMeterTest, EachMeterShowsItsChannel)
{
    AmpEditorRig rig(AmpModel::kClean);
    const float levels[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    for (int32_t i = 0; i < 4; ++i)
        rig.meters.resetValue(i, levels[i]);
    rig.harness.tick();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rig.editor->getMeters().at(i)->getValue(), levels[i]) << i;
}

struct BypassRow {
    const char* name;
    AmpModel model;
    bool bypassed;
};

class AmpBypassLedTest : public testing::TestWithParam<BypassRow> { };

TEST_P(AmpBypassLedTest, TheLedShowsBypassAsTheEditorOpens)
{
    const BypassRow& row = GetParam();
    const int32_t bypass = ampModel(row.model).bypassIndex;
    AmpEditorRig rig(
        row.model, [&](OParameterStorageBase& s) { s.setPlain(bypass, row.bypassed ? 1.0f : 0.0f); });
    auto* led = rig.control<OAnimOnOffButton>(bypass);
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->getValue(), row.bypassed ? 1.0f : 0.0f);
    // The lamp's middle: red and bright when lit, dark when not.
    ORect r;
    led->getRect(r);
    rig.harness.paint();
    const uint32_t p = rig.harness.pixel(centre(r).x, centre(r).y);
    const int red = int((p >> 16) & 0xFF);
    if (row.bypassed) {
        EXPECT_GT(red, 200);
    } else {
        EXPECT_LT(red, 120);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, AmpBypassLedTest,
    testing::Values(BypassRow { "LeadOn", AmpModel::kLead, true },
        BypassRow { "LeadOff", AmpModel::kLead, false }, BypassRow { "CrunchOn", AmpModel::kCrunch, true },
        BypassRow { "CleanOn", AmpModel::kClean, true }, BypassRow { "CleanOff", AmpModel::kClean, false },
        BypassRow { "DriveOn", AmpModel::kDrive, true }),
    [](const testing::TestParamInfo<BypassRow>& info) { return std::string(info.param.name); });

// Every bitmap an editor asks for is one the modules carry, except the value text picture's
// name, which the art draws as well; and the picture is written out when QB_AMP_EDITOR_SHOTS
// names a folder, for a person to look at.
TEST(AmpEditorArtTest, EveryModelFindsItsArt)
{
    const char* shots = std::getenv("QB_AMP_EDITOR_SHOTS");
    for (AmpModel model : { AmpModel::kLead, AmpModel::kCrunch, AmpModel::kClean, AmpModel::kDrive }) {
        AmpEditorRig rig(
            model, [&](OParameterStorageBase& s) { s.setPlain(ampModel(model).bypassIndex, 1.0f); });
        for (const std::string& name : rig.link.bitmapRequests)
            EXPECT_NE(ampEditorArt().find("PNG", name), nullptr) << name;
        rig.harness.paint();
        EXPECT_EQ(rig.harness.pixel(1, 1) >> 24, 0xFFu) << "drawn to the corner";
        const std::string name
            = shots != nullptr ? std::string(shots) + "/amp-" + ampBuild(model).moduleName : "";
        if (shots != nullptr) {
            EXPECT_TRUE(rig.harness.savePng(name + ".png")) << name;
        }
        // With the pointer on the OUTPUT knob its value shows; then the about display.
        const OPoint output = centre(rig.editor->getLayout().displays.back().rect) + OPoint { 0, -40 };
        rig.harness.move(output);
        rig.harness.tick();
        if (shots != nullptr) {
            EXPECT_TRUE(rig.harness.savePng(name + "-value.png")) << name;
        }
        rig.harness.click({ 60, 20 });
        rig.harness.tick();
        EXPECT_TRUE(rig.editor->getAboutDisplay()->isVisible());
        if (shots != nullptr) {
            EXPECT_TRUE(rig.harness.savePng(name + "-about.png")) << name;
        }
    }
}

} // namespace
} // namespace qb::test
