// The suite's own effects hosted by the extension, against the real memory server over the
// simulated device and the real effect bundles: the 13 slots, which of them are attached to
// the device as the device changes, effects inserted, moved and removed from a channel's pane,
// their editor windows, presets and snapshots.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "chstrip/testsupport/StripStateForms.h"
#include "extension/IPlugController2.h"
#include "extension/IViewBuilder.h"
#include "memapi/model/ParamAddress.h"
#include "sdk/base/FUID.h"
#include "sdk/testsupport/PresetEdit.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/PresetLoader.h"
#include "testhost/EffectWindow.h"
#include "testhost/PresetMedia.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::ExtensionFixture;
using qb::test::ExtensionSetup;
namespace mem = qb::mem;

// The identifiers by which the tests find the hosted effects, through liveObjects and
// controllersOf. They have to match those the bundles declare, or the lookups come back empty.
constexpr char kHall[] = "CDB15F26AE7446E39D0816968F191787";
constexpr char kRoom[] = "AC8BC6250A2C43089948D2F488DF3FFE";
constexpr char kPlate[] = "DD539317ED6D49F199CA1A8ACEE4E659";
constexpr char kStripMono[] = "AB16450A701946C7B106FFEDFEB29FB1";
constexpr char kStripStereo[] = "CC07E3A2F7C34155A2295F3913BE54CA";
constexpr const char* kAmps[] = { "BB0F2796AB9A48AE9EED903E0FFA8E6E", "EFBCB98C315B4E398214B4116918765A",
    "FF67692794E74EA5A6DDDE0F88E30C22", "58AD88EFC71D4BCAB6CFAF4DF7B44833" };

// A channel or pane controller that is not there counts as not granted. The tests can therefore
// poll this while the device is opening or the panes are being rebuilt.
bool granted(HostChannel* channel, const char* feature)
{
    void* obj = nullptr;
    IPlugController* controller = channel ? channel->getPaneController() : nullptr;
    if (!controller || controller->queryInterface(IPlugController2::iid, &obj) != kResultOk)
        return false;
    // queryInterface has already added a reference. Adopting it takes that one over, so it is
    // released on return and none is leaked.
    auto features = IPtr<IPlugController2>::adopt(static_cast<IPlugController2*>(obj));
    return features->hasFeature(feature) == kResultOk;
}

// Both widths of the strip, the three reverbs and the four amps. A test that needs another effect
// has to have its bundle added here, since the fixture is built from this set-up.
ExtensionSetup withEffects()
{
    ExtensionSetup s;
    s.bundles = { "QB318-ChStrip_s", "QB318-ChStrip_m", "QB318-LUM-Q_HALL", "QB318-LUM-Q_ROOM",
        "QB318-LUM-Q_PLATE", "QB318-TK_Heritage_CLEAN", "QB318-TK_Heritage_CRUNCH", "QB318-TK_Heritage_LEAD",
        "QB318-TK_Heritage_DRIVE" };
    return s;
}

class HostedEffects : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests may rely on an open
    // device and on a pane for the first input.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(fixture.start(error)) << error;
        ASSERT_TRUE(fixture.waitForDeviceOpen());
        // The panes are rebuilt once the device's rate is known: act on the last ones.
        ASSERT_TRUE(fixture.pumpUntil([&] { return granted(fixture.input(0), "showInserts"); }));
    }
    ExtensionHost& host() { return fixture.host(); }
    // A user's change of a pane value.
    void set(int input, const char* name, int value)
    {
        HostValue* v = qb::test::paneValue(fixture.input(input), name);
        // The assertion leaves only this helper, not the test that called it: a missing value is
        // recorded as a failure and the test goes on.
        ASSERT_NE(v, nullptr) << name;
        v->setValue(value, true);
        fixture.pump();
    }
    int paneValue(int input, const char* name)
    {
        // A missing value gives -1, which no test expects, so a poll on a pane that is being
        // rebuilt keeps waiting instead of reading through null.
        HostValue* v = qb::test::paneValue(fixture.input(input), name);
        return v ? v->getValue() : -1;
    }
    bool holds(int address, int unit, int value) { return fixture.deviceHolds(address, unit, value); }
    // For checks that something does not happen: there is no condition to wait for, so the
    // extension gets a fixed number of rounds in which a wrong reaction could show.
    void pumpFor(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
            fixture.pump();
    }
    // The preset view of a window, made by asking its controller for the "presets" view.
    PresetView* presetsOf(SkinWindow* window)
    {
        void* obj = nullptr;
        if (!window || window->controller()->queryInterface(IViewBuilder::iid, &obj) != kResultOk)
            return nullptr;
        auto builder = IPtr<IViewBuilder>::adopt(static_cast<IViewBuilder*>(obj));
        FUnknown* view = nullptr;
        if (builder->createView("presets", nullptr, &view) != kResultOk)
            return nullptr;
        // The reference from createView is dropped at once, because the tests use the view through
        // the host's own list. The pointer returned below is borrowed and must not be released.
        if (view)
            view->release();
        // The newest view is taken as this window's, so a view for another window must not be
        // created in between.
        return host().presetViews().back();
    }
    SkinWindow* waitForWindow(const std::string& title)
    {
        return qb::test::waitForWindowTitled(fixture, title);
    }
    // The first input's strip, inserted after its fader, with its window's preset view.
    struct StripPresets {
        int instance = -1; // the strip's instance on the device
        SkinWindow* window = nullptr;
        PresetView* view = nullptr;
        IEditController* strip = nullptr; // the hosted strip's controller
    };
    // The results go through a parameter because the fatal assertions need a function returning
    // void. A caller has to wrap the call in ASSERT_NO_FATAL_FAILURE, or it would go on with null
    // pointers.
    void openStripPresets(StripPresets& out)
    {
        set(0, "insertMode", 1);
        // An empty optional compares less than any number, so "> 0" is false both while nothing is
        // patched and while the device has no value to give.
        ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 0) > 0; }));
        // The patch value is the instance plus one, with 0 for no strip: a value of 1 means
        // instance 0.
        out.instance = *fixture.deviceValue(mem::ChFxInsPostPatch, 0) - 1;
        set(0, "editInsert", 1);
        out.window = waitForWindow("Kolvarden QB318 Channel Strip 1");
        ASSERT_NE(out.window, nullptr);
        out.view = presetsOf(out.window);
        ASSERT_NE(out.view, nullptr);
        const auto strips = fixture.controllersOf(kStripMono);
        ASSERT_FALSE(strips.empty());
        out.strip = strips[0]; // the first mono strip serves input 1
    }
    // The device's drive (0..200) as the hosted strip shows it, once it has followed.
    bool driveAt(const StripPresets& s, int value)
    {
        // The change is made at the device, not in the effect, and must travel to the hosted strip
        // before the test goes on. Otherwise a preset saved next could still hold the old drive.
        EXPECT_TRUE(
            fixture.control("set FxCompDrive " + std::to_string(s.instance) + " " + std::to_string(value)));
        // The drive is scaled to 0..1: 150 is awaited as 0.75 and 40 as 0.2. One step of the drive
        // is 0.005, so the tolerance cannot confuse two neighbouring values.
        return fixture.pumpUntil(
            [&] { return std::abs(s.strip->getParamNormalized(0) - value / 200.0) < 1e-4; });
    }

    // Built before SetUp runs, anew for each test, so inserts and presets of one test do not carry
    // over to the next.
    ExtensionFixture fixture { withEffects() };
};

TEST_F(HostedEffects, ThirteenSlotsAndTheReverbOfTheDeviceTypeAttached)
{
    // One hall, four mono strips, two stereo strips and four amps make 11 of the 13; the remaining
    // slots belong to the other reverb types.
    EXPECT_EQ(host().objects().liveObjects("UID", kHall).size(), 1u);
    EXPECT_EQ(host().objects().liveObjects("UID", kStripMono).size(), 4u);
    EXPECT_EQ(host().objects().liveObjects("UID", kStripStereo).size(), 2u);
    for (const char* amp : kAmps)
        EXPECT_EQ(host().objects().liveObjects("UID", amp).size(), 1u) << amp;

    // Only the attached reverb's edits reach the device.
    const auto hall = fixture.controllersOf(kHall);
    const auto plate = fixture.controllersOf(kPlate);
    ASSERT_EQ(hall.size(), 1u);
    ASSERT_EQ(plate.size(), 1u);
    // The test waits for any change from this value and not for a certain one, as it does not rely
    // on how the reverb scales its time.
    const int before = fixture.deviceValue(mem::FxRevTime, 0).value_or(-1);
    hall[0]->setParamNormalized(0, 1.0);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::FxRevTime, 0) != before; }))
        << "a parameter edit in the hall reached the device";
    // Type 2 is the plate; 0 is the hall and 1 the room.
    ASSERT_TRUE(fixture.control("set FxRevType 0 2"));
    // Read again because the hall's edit has moved the value; compared with the older reading, the
    // wait below could end without the plate having done anything.
    const int atPlate = *fixture.deviceValue(mem::FxRevTime, 0);
    // The edit is repeated in each round. The plate is attached only after the extension has
    // followed the type change, and an edit made before that does not reach the device.
    ASSERT_TRUE(fixture.pumpUntil([&] {
        plate[0]->setParamNormalized(0, 0.0);
        return fixture.deviceValue(mem::FxRevTime, 0) != atPlate;
    })) << "the plate is attached now";
    const int afterPlate = *fixture.deviceValue(mem::FxRevTime, 0);
    hall[0]->setParamNormalized(0, 0.5);
    // Five rounds in which an edit from a hall that was still attached would arrive.
    pumpFor(5);
    EXPECT_EQ(fixture.deviceValue(mem::FxRevTime, 0), afterPlate) << "the hall is detached";
}

// The pane's insertMode is 0 for no insert, 1 for after the fader and 2 for before it. Strips and
// amps have separate patch addresses, so each step looks at the address that should be filled and
// at the one that should be empty.
TEST_F(HostedEffects, InsertMoveAndRemoveFromThePane)
{
    set(0, "insertMode", 1);
    EXPECT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 0) > 0; }))
        << "the pane's effect (the strip) after the fader";
    EXPECT_EQ(fixture.deviceValue(mem::ChFxInsPrePatch, 0), 0);
    EXPECT_TRUE(fixture.pumpUntil([&] { return paneValue(0, "insertMode") == 1; }));

    set(0, "insertMode", 2);
    EXPECT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPrePatch, 0) > 0; }))
        << "moved";
    // Moving must clear the old place too: the channel's strip may not stand before and after the
    // fader at once.
    EXPECT_EQ(fixture.deviceValue(mem::ChFxInsPostPatch, 0), 0);

    set(0, "effectType", 3);
    EXPECT_TRUE(holds(mem::ChGtrFxInsPrePatch, 0, 1)) << "the LEAD amp in the strip's place";
    // The pane counts the strip as 0 and the amps from 1, the device counts the amp models from 0:
    // effectType 3 is device type 2.
    EXPECT_TRUE(holds(mem::GtrFxType, 0, 2));
    EXPECT_EQ(fixture.deviceValue(mem::ChFxInsPrePatch, 0), 0) << "the strip went first";

    // Strips on inputs 2 and 3 beside the amp leave no room on the DSP for a third: refused,
    // the device and the pane unchanged.
    set(1, "insertMode", 1);
    // Each strip has to be on the device before the next is asked for, so that the request on the
    // fourth input meets a DSP that is already full.
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 1) > 0; }));
    set(2, "insertMode", 1);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 2) > 0; }));
    set(3, "insertMode", 1);
    // A refusal leaves nothing on the device to wait for, hence a fixed number of rounds before
    // the unchanged values are read.
    pumpFor(3);
    EXPECT_EQ(paneValue(3, "insertMode"), 0) << "reset";
    EXPECT_EQ(fixture.deviceValue(mem::ChFxInsPostPatch, 3), 0);
    EXPECT_EQ(fixture.deviceValue(mem::ChFxInsPrePatch, 3), 0);
    EXPECT_EQ(fixture.deviceValue(mem::ChGtrFxInsPrePatch, 0), 1) << "the amp stays";

    set(0, "insertMode", 0);
    EXPECT_TRUE(holds(mem::ChGtrFxInsPrePatch, 0, 0)) << "removed";
}

TEST_F(HostedEffects, AmpChosenInThePaneKeepsWhatWasSetOnItSince)
{
    set(0, "insertMode", 2);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPrePatch, 0) > 0; }));
    // Lets the reports of the strip's own insertion run out first, so that only those of its
    // removal can come in after the amp is chosen.
    pumpFor(3);
    // The LEAD in the strip's place, and its output level at once. The device's reports of
    // the strip's removal come after: following them must not take the amp out and put it
    // back, which resets it.
    HostValue* type = qb::test::paneValue(fixture.input(0), "effectType");
    HostValue* output = qb::test::paneValue(fixture.input(0), "gleadOutputLevel");
    ASSERT_TRUE(type && output);
    type->setValue(3, true);
    // Both values are set directly and not through set(), which pumps after each change. A round
    // in between would let the device's reports in before the level is set, and the case under
    // test would not arise.
    output->setValue(70, true);
    pumpFor(3);
    EXPECT_TRUE(holds(mem::GtrFxLeadOutput, 0, 70));
    EXPECT_TRUE(holds(mem::ChGtrFxInsPrePatch, 0, 1));
    pumpFor(3);
    // Looked at again after more rounds: an amp taken out and put back late would have lost the 70
    // by now, even though the first look found it.
    EXPECT_EQ(fixture.deviceValue(mem::GtrFxLeadOutput, 0), 70);
    EXPECT_EQ(output->getValue(), 70);
    EXPECT_EQ(paneValue(0, "insertMode"), 2);
}

// The strip's and the amps' controls of a pane act on the effect its channel holds: a user's
// edit reaches that effect's instance on the device, a change there reaches the pane of the
// channel holding it, and the output level of an amp model the channel does not hold writes
// nothing.
TEST_F(HostedEffects, EffectControlsOfThePaneFollowTheEffectOfTheirChannel)
{
    set(1, "insertMode", 1);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 1) > 0; }));
    // The instance this strip was given; the device's strip parameters are addressed by it and not
    // by the input's number.
    const int strip = *fixture.deviceValue(mem::ChFxInsPostPatch, 1) - 1;
    pumpFor(3);

    // edited and atDevice have to differ. With equal numbers the wait for the device's change
    // would be met at once by the pane's own edit.
    struct StripRow {
        const char* value;
        int address;
        int edited;
        int atDevice;
    };
    for (const StripRow& r : { StripRow { "driveAmount", mem::FxCompDrive, 150, 40 },
             StripRow { "morphFactor", mem::FxMorphValue, 60, 90 } }) {
        SCOPED_TRACE(r.value);
        // Input 1 holds no strip in this test. Its value is noted before the edits so that a
        // change spilling over to its pane shows.
        const int elsewhere = paneValue(0, r.value);
        set(1, r.value, r.edited);
        EXPECT_TRUE(holds(r.address, strip, r.edited)) << "the pane's edit on the channel's strip";
        ASSERT_TRUE(fixture.control("set " + std::to_string(r.address) + " " + std::to_string(strip) + " "
            + std::to_string(r.atDevice)));
        EXPECT_TRUE(fixture.pumpUntil([&] { return paneValue(1, r.value) == r.atDevice; }));
        EXPECT_EQ(paneValue(0, r.value), elsewhere) << "a channel without the strip";
    }

    // An amp on input 3, through each model.
    const char* outputs[]
        = { "gcleanOutputLevel", "gcrunchOutputLevel", "gleadOutputLevel", "gdriveOutputLevel" };
    // Runs parallel to outputs, in the order of the device's amp types, so one index serves both
    // lists and GtrFxType. The pane's effectType is that index plus one.
    const int addresses[]
        = { mem::GtrFxCleanOutput, mem::GtrFxCrunchOutput, mem::GtrFxLeadOutput, mem::GtrFxDriveOutput };
    set(2, "effectType", 1);
    set(2, "insertMode", 1);
    ASSERT_TRUE(holds(mem::ChGtrFxInsPostPatch, 2, 1));
    for (int model = 0; model < 4; ++model) {
        SCOPED_TRACE(outputs[model]);
        set(2, "effectType", model + 1);
        ASSERT_TRUE(holds(mem::GtrFxType, 0, model));
        pumpFor(3);
        // The next model, wrapping round from the last to the first: model 3 is checked against
        // model 0.
        const int other = (model + 1) % 4;
        // The value written to the other model below is 20, or 21 if the device holds 20 already,
        // so that a stray write would be a visible change. It is sent before the edit of the held
        // model, which is then awaited.
        const int untouched = *fixture.deviceValue(addresses[other], 0);
        set(2, outputs[other], untouched == 20 ? 21 : 20);
        set(2, outputs[model], 100 + model);
        // The numbers differ from model to model, 100 to 103 from the pane and 30 to 33 from the
        // device, so a value left by the previous round cannot pass for this one's.
        EXPECT_TRUE(holds(addresses[model], 0, 100 + model));
        EXPECT_EQ(fixture.deviceValue(addresses[other], 0), untouched) << "a model the channel does not hold";
        ASSERT_TRUE(
            fixture.control("set " + std::to_string(addresses[model]) + " 0 " + std::to_string(30 + model)));
        EXPECT_TRUE(fixture.pumpUntil([&] { return paneValue(2, outputs[model]) == 30 + model; }));
    }
}

TEST_F(HostedEffects, AStripInsertedFromThePaneShowsTheDevicesLiveMeters)
{
    // The editor needs a display, so the test brings its own X server. The environment object is
    // declared after it and is therefore destroyed before it.
    qb::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    qb::test::ScopedEnv display;
    display.set("DISPLAY", xvfb.display());

    set(0, "insertMode", 1);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 0) > 0; }));
    set(0, "editInsert", 1);
    SkinWindow* window = waitForWindow("Kolvarden QB318 Channel Strip 1");
    ASSERT_NE(window, nullptr);
    std::string error;
    auto editor = openEffectEditor(*window, fixture.runLoop(), error);
    ASSERT_NE(editor, nullptr) << error;

    // Nothing is touched: what changes on the screen is the meters, following the device's.
    std::set<std::vector<uint32_t>> pictures;
    // A set keeps each picture once, so four entries take at least three changes after the first
    // picture. A display flipping between two states would not get there.
    EXPECT_TRUE(fixture.pumpUntil([&] {
        pictures.insert(qb::test::editorPixels(*editor));
        return pictures.size() >= 4;
    })) << pictures.size()
        << " different pictures";
}

// ---- effect windows as the host shows them ------------------------------------------------------

struct EffectWindowRow {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    int effectType; // the first input's insert (0 the strip, 1-4 an amp), or -1: the reverb
    int reverbType; // the device's reverb type, for the reverb
    const char* title;
    int width, height; // the editor's size
};

// Takes SetUp and the helpers from HostedEffects and adds the row, so each row runs against a
// freshly started extension and device.
class EffectWindowTest : public HostedEffects, public testing::WithParamInterface<EffectWindowRow> { };

TEST_P(EffectWindowTest, IsSizedToTheWholeEditorUnderItsHeader)
{
    const EffectWindowRow& row = GetParam();
    qb::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    qb::test::ScopedEnv display;
    display.set("DISPLAY", xvfb.display());

    // The two kinds of window are opened in different places: inserts from the pane of the channel
    // that holds them, the reverb from the hardware-setup window.
    if (row.effectType >= 0) {
        set(0, "effectType", row.effectType);
        set(0, "insertMode", 1);
        // The edit button acts on the effect the channel holds, so the pane must show the insert
        // before the button is pressed.
        ASSERT_TRUE(fixture.pumpUntil([&] { return paneValue(0, "insertMode") == 1; }));
        set(0, "editInsert", 1);
    } else {
        SkinWindow* setup = qb::test::openHardwareSetup(fixture);
        ASSERT_NE(setup, nullptr);
        HostValue* type = qb::test::windowValue(setup, "reverbType");
        type->setValue(row.reverbType, true);
        // The type has to be at the device before the editor is opened, or the window might be
        // that of the reverb attached before.
        ASSERT_TRUE(holds(mem::FxRevType, 0, row.reverbType));
        qb::test::windowValue(setup, "eButton")->setValue(1, true);
    }
    SkinWindow* window = waitForWindow(row.title);
    ASSERT_NE(window, nullptr);
    std::string error;
    auto editor = openEffectEditor(*window, fixture.runLoop(), error);
    ASSERT_NE(editor, nullptr) << error;
    // The size is checked before the window is fitted, so a wrong editor size is not mistaken for
    // a fault in the fitting.
    const ViewRect size = editor->size();
    ASSERT_EQ(size.getWidth(), row.width);
    ASSERT_EQ(size.getHeight(), row.height);

    ASSERT_TRUE(fitToEditor(host().skin(), *window, row.width, row.height));
    EXPECT_EQ(window->width(), row.width);
    // The strip's editor of 560 by 315, for example, needs a window of 560 by 340.
    EXPECT_EQ(window->height(), 25 + row.height) << "the header with the preset selector, then the editor";
    const qb::draw::Image shot = editor->screenshot();
    // The window's picture is painted from the same screenshot it is compared with, so a meter or
    // display that moves in the meantime cannot cause a difference.
    const qb::draw::Image picture = paintEffectWindow(host().skin(), *window, shot, error);
    ASSERT_FALSE(picture.isNull()) << error;
    ASSERT_EQ(picture.width(), window->width());
    ASSERT_EQ(picture.height(), window->height());
    // Counts the editor's pixels that are covered, shifted or cut off in the window: row y of the
    // editor has to lie at row 25 + y of the window. One count gives one failure instead of one
    // for each pixel.
    int differing = 0;
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x)
            differing += picture.pixel(x, 25 + y) != shot.pixel(x, y);
    EXPECT_EQ(differing, 0) << "the whole editor shows";
    ASSERT_NE(presetSelector(*window), nullptr) << "the header holds the preset selector";
}

// The three reverbs share title and size and are told apart by the type set on the device. The
// amps share a width, but CLEAN is taller than the other three.
INSTANTIATE_TEST_SUITE_P(Effects, EffectWindowTest,
    testing::Values(EffectWindowRow { "Strip", 0, 0, "Kolvarden QB318 Channel Strip 1", 560, 315 },
        EffectWindowRow { "Clean", 1, 0, "Kolvarden QB318 TK Heritage - CLEAN 1", 691, 250 },
        EffectWindowRow { "Crunch", 2, 0, "Kolvarden QB318 TK Heritage - CRUNCH 1", 691, 190 },
        EffectWindowRow { "Lead", 3, 0, "Kolvarden QB318 TK Heritage - LEAD 1", 691, 190 },
        EffectWindowRow { "Drive", 4, 0, "Kolvarden QB318 TK Heritage - DRIVE 1", 691, 190 },
        EffectWindowRow { "Hall", -1, 0, "Kolvarden QB318 LUM-Q", 530, 450 },
        EffectWindowRow { "Room", -1, 1, "Kolvarden QB318 LUM-Q", 530, 450 },
        EffectWindowRow { "Plate", -1, 2, "Kolvarden QB318 LUM-Q", 530, 450 }),
    [](const testing::TestParamInfo<EffectWindowRow>& info) { return std::string(info.param.name); });

TEST_F(HostedEffects, AmpTypeOfTheDeviceMovesTheAttachmentAndItsWindow)
{
    set(0, "effectType", 1);
    set(0, "insertMode", 1);
    // The patch is awaited before the window is asked for, since without a placed amp there is no
    // editor to open.
    ASSERT_TRUE(holds(mem::ChGtrFxInsPostPatch, 0, 1));
    set(0, "editInsert", 1);
    ASSERT_NE(waitForWindow("Kolvarden QB318 TK Heritage - CLEAN 1"), nullptr);

    // The device's type 2 is the LEAD, which the pane shows as 3. The pane has to follow a change
    // it did not make itself.
    ASSERT_TRUE(fixture.control("set GtrFxType 0 2"));
    EXPECT_TRUE(fixture.pumpUntil([&] { return paneValue(0, "effectType") == 3; }));
    set(0, "editInsert", 0);
    set(0, "editInsert", 1);
    // After the change at the device the edit button was released and pressed again, which asks
    // for the window of the effect the channel now holds.
    EXPECT_NE(waitForWindow("Kolvarden QB318 TK Heritage - LEAD 1"), nullptr)
        << "the LEAD is the channel's now";

    // Choosing another model in the pane moves the channel and reopens its window.
    set(0, "effectType", 4);
    // The edit button is not touched this time: a model chosen in the pane has to bring up the new
    // window by itself while the old one is open.
    EXPECT_TRUE(holds(mem::GtrFxType, 0, 3));
    EXPECT_NE(waitForWindow("Kolvarden QB318 TK Heritage - DRIVE 1"), nullptr);
}

TEST_F(HostedEffects, ReverbTypeChangedWithTheEditorOpenReopensIt)
{
    SkinWindow* setup = qb::test::openHardwareSetup(fixture);
    ASSERT_NE(setup, nullptr);
    qb::test::windowValue(setup, "eButton")->setValue(1, true);
    SkinWindow* hall = waitForWindow("Kolvarden QB318 LUM-Q");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->templateName(), "OrvaneVstEditor55");
    // The button was pressed in the setup window, but the panes show the same state; the third
    // input's stands for them here.
    EXPECT_EQ(paneValue(2, "editReverb"), 1);
    ASSERT_NE(presetsOf(hall), nullptr);
    // Hall and room share the title and the template, so the preset folder is what tells them
    // apart.
    EXPECT_EQ(host().presetViews().back()->folder(),
        u"Presets/VST Presets/Kolvarden Media Technologies/LUM-Q Hall");

    qb::test::windowValue(setup, "reverbType")->setValue(1, true);
    EXPECT_TRUE(holds(mem::FxRevType, 0, 1));
    // The Room's window: the new window may take the freed Hall window's address, so it is
    // known by the presets it shows.
    SkinWindow* room = nullptr;
    ASSERT_TRUE(fixture.pumpUntil([&] {
        // Looked up afresh in each round, as the hall's window may still be there, or none may be
        // open. The null test comes before presetsOf, and the folder is compared last, when a view
        // exists.
        room = qb::test::windowOf(fixture, "OrvaneVstEditor55");
        return room && presetsOf(room) && !host().presetViews().empty()
            && host().presetViews().back()->folder()
            == u"Presets/VST Presets/Kolvarden Media Technologies/LUM-Q Room";
    }));

    // Closing the window itself, without a button, must not be mistaken for the closing that goes
    // with a change of type, after which the editor opens again.
    room->close();
    pumpFor(3);
    EXPECT_EQ(qb::test::windowOf(fixture, "OrvaneVstEditor55"), nullptr) << "closed by hand it stays closed";
    // The buttons follow the window even though none was pressed, in the setup window as in the
    // panes.
    EXPECT_EQ(qb::test::windowValue(setup, "eButton")->getValue(), 0);
    EXPECT_EQ(paneValue(2, "editReverb"), 0);
}

// The reverb editor's buttons, in the hardware-setup window and in every channel's pane: each
// opens and closes the one window, and all of them show whether it is open.
struct ReverbButtonRow {
    const char* name;
    int input; // the pane whose button is pressed; -1: the hardware-setup window's
};

// One row for each place the button is pressed from; the expectations are the same for all of
// them.
class ReverbButtonTest : public HostedEffects, public testing::WithParamInterface<ReverbButtonRow> { };

TEST_P(ReverbButtonTest, OpensAndClosesTheReverbEditor)
{
    SkinWindow* setup = qb::test::openHardwareSetup(fixture);
    ASSERT_NE(setup, nullptr);
    // Through the setup window the value is set without pumping, through a pane with one round.
    // The checks that follow therefore wait instead of looking once.
    const auto press = [&](int value) {
        if (GetParam().input < 0)
            qb::test::windowValue(setup, "eButton")->setValue(value, true);
        else
            set(GetParam().input, "editReverb", value);
    };
    // The state is shown in five places, the four panes and the setup window. A single one that
    // lags makes this false, and the caller polls until they agree.
    const auto allShow = [&](int value) {
        for (int input = 0; input < 4; ++input)
            if (paneValue(input, "editReverb") != value)
                return false;
        return qb::test::windowValue(setup, "eButton")->getValue() == value;
    };
    press(1);
    ASSERT_NE(waitForWindow("Kolvarden QB318 LUM-Q"), nullptr);
    EXPECT_TRUE(fixture.pumpUntil([&] { return allShow(1); }));
    press(0);
    // The window is looked for by its template here, because the check is that no reverb editor is
    // left, whichever type it would show.
    EXPECT_TRUE(
        fixture.pumpUntil([&] { return qb::test::windowOf(fixture, "OrvaneVstEditor55") == nullptr; }));
    EXPECT_TRUE(fixture.pumpUntil([&] { return allShow(0); }));
}

INSTANTIATE_TEST_SUITE_P(Buttons, ReverbButtonTest,
    testing::Values(ReverbButtonRow { "SetupWindow", -1 }, ReverbButtonRow { "FirstPane", 0 },
        ReverbButtonRow { "ThirdPane", 2 }),
    [](const testing::TestParamInfo<ReverbButtonRow>& info) { return std::string(info.param.name); });

TEST_F(HostedEffects, PresetsThroughTheLibraryAndSnapshots)
{
    StripPresets s;
    // Without this wrapper a fatal failure in the helper would only be recorded, and the test
    // would carry on with null pointers.
    ASSERT_NO_FATAL_FAILURE(openStripPresets(s));
    const int instance = s.instance;
    SkinWindow* window = s.window;
    PresetView* view = s.view;
    IEditController* strip = s.strip;
    EXPECT_EQ(view->folder(), u"Presets/VST Presets/Kolvarden Media Technologies/Blending Ch Strip [m]");
    EXPECT_EQ(view->key(), "LX629HardwarePaneKolvarden Media Technologies/Blending Ch Strip [m]");
    // A second request for the same window must answer with the same view. If a new one were made,
    // the current medium and the snapshot could not be relied on to last; the count below shows
    // that the folder was set just once.
    ASSERT_EQ(presetsOf(window), view) << "the view service is kept";
    EXPECT_EQ(view->foldersSet(), 1);
    // The selector in the window's header names what the effect last loaded or saved.
    PresetSelector* selector = presetSelector(*window);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->shownName(), "No preset");

    qb::test::TempDir dir("presets");
    // 150 is the drive that goes into the preset. Later steps move the device to 40 or 10 first,
    // so that a return to 150 can only come from a load or a restore.
    ASSERT_TRUE(driveAt(s, 150));
    auto medium = make<PresetMedium>(dir.file("strip.vstpreset"));
    // One object is passed for both arguments. Once saved, it is also the current medium, without
    // having been loaded.
    ASSERT_TRUE(view->createClient()->prepareNewMedium(medium, medium));
    EXPECT_EQ(medium->entries().at("PlugInName"), std::make_pair(std::string("Blending Ch Strip [m]"), 2));
    EXPECT_EQ(medium->entries().at("PlugInVendor").first, "Kolvarden Media Technologies");
    EXPECT_EQ(medium->entries().count("Fx|LX629|OnlyRT|External|DSPBased"), 1u);
    // The cast spells out one path to FUnknown. With several interface bases, another path could
    // give a different address for the same object and the comparison would fail.
    EXPECT_EQ(view->selectClient()->getCurrentMedium(),
        static_cast<FUnknown*>(static_cast<IMediaAttributes*>(medium)));
    EXPECT_EQ(selector->shownName(), "strip");

    ASSERT_TRUE(driveAt(s, 40));
    ASSERT_TRUE(view->selectClient()->loadMedium(medium));
    EXPECT_TRUE(holds(mem::FxCompDrive, instance, 150)) << "the preset reached the device";

    // The same file without the controller's part is the strip's preset all the same; cut
    // short, it is refused and changes nothing.
    const auto edited = [&](const char* name, int64_t componentBytes, bool dropController) {
        std::ifstream in(dir.file("strip.vstpreset"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string out = qb::test::editedPreset(bytes, componentBytes, dropController);
        EXPECT_FALSE(out.empty());
        std::ofstream(dir.file(name), std::ios::binary) << out;
        return make<PresetMedium>(dir.file(name));
    };
    auto bare = edited("bare.vstpreset", -1, true);
    auto cut = edited("cut.vstpreset", 400, false);
    ASSERT_TRUE(driveAt(s, 40));
    ASSERT_TRUE(view->selectClient()->loadMedium(bare));
    EXPECT_TRUE(holds(mem::FxCompDrive, instance, 150));
    ASSERT_TRUE(driveAt(s, 40));
    EXPECT_FALSE(view->selectClient()->loadMedium(cut));
    // A refused load must not change the current medium: it is still the one loaded before the cut
    // file.
    EXPECT_EQ(view->selectClient()->getCurrentMedium(),
        static_cast<FUnknown*>(static_cast<IMediaAttributes*>(bare)));
    // Both ends are checked: the hosted strip could have taken a part of the preset without
    // sending it on, and the device could have been written without the strip showing it.
    EXPECT_NEAR(strip->getParamNormalized(0), 40 / 200.0, 1e-4) << "the strip kept its drive";
    EXPECT_EQ(fixture.deviceValue(mem::FxCompDrive, instance), 40);
    // Loads the whole preset again, so that the snapshot and the foreign preset below start from a
    // known medium and a drive of 150.
    ASSERT_TRUE(view->selectClient()->loadMedium(medium));
    ASSERT_TRUE(holds(mem::FxCompDrive, instance, 150));

    ASSERT_TRUE(view->selectClient()->takeSnapshot());
    // The drive is changed between taking and restoring, otherwise a restore that did nothing
    // would pass.
    ASSERT_TRUE(driveAt(s, 10));
    ASSERT_TRUE(view->selectClient()->restoreSnapshot());
    EXPECT_TRUE(holds(mem::FxCompDrive, instance, 150)) << "the snapshot";

    // A preset of another effect is refused and changes nothing.
    SkinWindow* setup = qb::test::openHardwareSetup(fixture);
    qb::test::windowValue(setup, "eButton")->setValue(1, true);
    SkinWindow* hall = waitForWindow("Kolvarden QB318 LUM-Q");
    ASSERT_NE(hall, nullptr);
    PresetView* hallView = presetsOf(hall);
    ASSERT_NE(hallView, nullptr);
    auto foreign = make<PresetMedium>(dir.file("hall.vstpreset"));
    // The foreign preset is saved by the hall's own view, so it is complete and valid; the effect
    // it belongs to is the one reason to refuse it.
    ASSERT_TRUE(hallView->createClient()->prepareNewMedium(foreign, foreign));
    EXPECT_FALSE(view->selectClient()->loadMedium(foreign));
    EXPECT_EQ(view->selectClient()->getCurrentMedium(),
        static_cast<FUnknown*>(static_cast<IMediaAttributes*>(medium)));
    EXPECT_EQ(fixture.deviceValue(mem::FxCompDrive, instance), 150);
}

// A preset from another writer, through the library: a component chunk in a form the strip reads
// but does not write is loaded; one it would read only in part, or another effect's, is refused
// with the message, the strip and the device unchanged.
struct PresetFormRow {
    const char* name;
    // Makes the component chunk to try from the strip's own. The table's lambdas capture nothing,
    // which is what lets them convert to this plain function pointer.
    std::vector<uint8_t> (*form)(const std::vector<uint8_t>& chunk);
    bool loads;
};

// The refused first: nothing else writes to the device while they are tried.
const PresetFormRow kPresetForms[] = {
    { "Cut", [](const auto& c) { return std::vector<uint8_t>(c.begin(), c.end() - 1); }, false },
    { "OverLong",
        [](const auto& c) {
            // A single byte too many has to be enough for a refusal, as a single missing byte is
            // in the row before.
            std::vector<uint8_t> b = c;
            b.push_back(0);
            return b;
        },
        false },
    { "AReverbsChunk", [](const auto&) { return qb::test::aReverbsState(); }, false },
    { "WideDocument", qb::test::stripStateInWideForm, true },
    { "UnknownChunkSkipped", qb::test::stripStateWithUnknownChunk, true },
    { "GenericTag", [](const auto& c) { return qb::test::retaggedState(c, "2620"); }, true },
};

// One preset is saved with a drive of 150. Each row then replaces its component chunk, sets the
// drive to 40 and loads the result: a form that is accepted brings back 150, one that is refused
// leaves everything at 40.
TEST_F(HostedEffects, PresetsOfEveryFormTheStripReadsAndNoOther)
{
    StripPresets s;
    ASSERT_NO_FATAL_FAILURE(openStripPresets(s));
    PresetView* view = s.view;
    // The device's memory as text lines, to compare the whole of it before and after a refused
    // load and not just the drive.
    const auto dump = [&] {
        std::string error;
        return fixture.device()->control("dump hex", error).value_or(std::vector<std::string> {});
    };

    qb::test::TempDir dir("forms");
    ASSERT_TRUE(driveAt(s, 150));
    auto saved = make<PresetMedium>(dir.file("strip.vstpreset"));
    ASSERT_TRUE(view->createClient()->prepareNewMedium(saved, saved));
    const PresetChunk chunk
        = readPresetChunk(dir.file("strip.vstpreset").c_str(), ChunkType::kComponentState, 1 << 20);
    // The rows are made from these bytes, so a chunk read only in part would turn the forms that
    // should load into broken ones.
    ASSERT_TRUE(chunk.complete);
    std::ifstream in(dir.file("strip.vstpreset"), std::ios::binary);
    // Kept as the template for all rows: withComponentChunk puts each form into the original file,
    // so one row's change does not reach the next.
    const std::string file((std::istreambuf_iterator<char>(in)), {});

    for (const PresetFormRow& row : kPresetForms) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> formed = row.form(chunk.bytes);
        ASSERT_FALSE(formed.empty());
        const std::string path = dir.file(std::string(row.name) + ".vstpreset");
        std::ofstream(path, std::ios::binary)
            << qb::test::withComponentChunk(file, std::string(formed.begin(), formed.end()));
        auto medium = make<PresetMedium>(path);
        // Read anew for each row, since a row that loads leaves its own medium as the current one.
        FUnknown* const current = view->selectClient()->getCurrentMedium();
        ASSERT_TRUE(driveAt(s, 40));
        // Taken after the drive has arrived and right before the load, so that a difference
        // afterwards belongs to the load.
        const std::vector<std::string> before = dump();
        // The capture spans just the load, so the message found is the one it wrote. The matching
        // call has to follow before the next row, as only one capture of stderr can be active at a
        // time.
        testing::internal::CaptureStderr();
        const bool loaded = view->selectClient()->loadMedium(medium);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, row.loads);
        if (row.loads) {
            EXPECT_TRUE(holds(mem::FxCompDrive, s.instance, 150)) << "the preset reached the device";
            EXPECT_EQ(view->selectClient()->getCurrentMedium(),
                static_cast<FUnknown*>(static_cast<IMediaAttributes*>(medium)));
            // The checks below are for refusals; after a successful load the medium, the drive and
            // the memory have rightly changed.
            continue;
        }
        EXPECT_NE(said.find("qb318_extension: the preset is not one of "), std::string::npos) << said;
        EXPECT_NE(said.find("; nothing was changed"), std::string::npos) << said;
        EXPECT_EQ(view->selectClient()->getCurrentMedium(), current);
        EXPECT_NEAR(s.strip->getParamNormalized(0), 40 / 200.0, 1e-4) << "the strip kept its drive";
        // Compared inside EXPECT_TRUE, so that a failure does not print two complete memory dumps.
        EXPECT_TRUE(dump() == before) << "the device kept its memory";
    }
}

// The project's state comes back with the device: the strip it had inserted is placed in its
// hosted effect again, so that the window the project kept open shows it.
TEST_F(HostedEffects, AfterAReplugTheProjectsStripAndItsWindowComeBack)
{
    // The project's state applied, the panes are built anew: act on those.
    const int built = fixture.input(0)->panesBuilt();
    ASSERT_NE(host().newProject("A"), nullptr);
    // The count must have passed the one noted before the project was made. The feature alone
    // would be granted by the old pane as well, and an insert set there could be lost when it is
    // replaced.
    ASSERT_TRUE(fixture.pumpUntil(
        [&] { return fixture.input(0)->panesBuilt() > built && granted(fixture.input(0), "showInserts"); }));
    set(0, "insertMode", 1);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 0) > 0; }));
    set(0, "editInsert", 1);
    ASSERT_NE(waitForWindow("Kolvarden QB318 Channel Strip 1"), nullptr);

    ASSERT_TRUE(fixture.control("unplug"));
    // Waits until the pane is really gone. Otherwise the wait after the replug could be met at
    // once by the pane from before the unplugging.
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.input(0)->getPaneController() == nullptr; }));
    ASSERT_TRUE(fixture.control("replug"));
    ASSERT_TRUE(fixture.pumpUntil([&] { return granted(fixture.input(0), "showInserts"); }));
    // Nothing was inserted since the replug, so a strip on the device now can only have come from
    // the state the project kept.
    EXPECT_GT(fixture.deviceValue(mem::ChFxInsPostPatch, 0), 0) << "the project's strip";
    EXPECT_NE(waitForWindow("Kolvarden QB318 Channel Strip 1"), nullptr) << "and its window";
    // The edit button of the rebuilt pane has to show the window as open too, though nobody
    // pressed it there.
    EXPECT_TRUE(fixture.pumpUntil([&] { return paneValue(0, "editInsert") == 1; }));
}

} // namespace
