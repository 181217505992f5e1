// Device values and host values against the real memory server over the simulated device: a
// user's change of each pane and hardware-setup value reaches the device, a device change
// reaches the right rows, the reverb-routing matrix and the reverb time read typed texts by
// the device's rules, and the option texts are read once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "FakeServerClass.h"
#include "com/com.h"
#include "extension/IPlugController3.h"
#include "memapi/IQBMemAPI.h"
#include "memapi/model/ParamAddress.h"
#include "testsupport/RunProgram.h"
#include "text/Utf.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::test::ExtensionFixture;
using qb::test::kSlowMs;
namespace mem = qb::mem;

// The mixer of these tests: inputs 1-2 as a stereo pair (host row 4), inputs 3 and 4 mono
// (rows 2 and 3).
struct MixerFixture : ExtensionFixture {
    // Taking the base without its inputs leaves the mixer to the test: startMixer adds the three
    // channels, and a test that calls prepare itself adds its own or none.
    MixerFixture()
        : ExtensionFixture(qb::test::withoutInputs())
    {
    }
    // Channels are added between prepare and startServices. It returns true only once all three
    // channels have a pane controller, so a test can look up pane values right away. If that last
    // wait gives up, nothing is put in error here, and a failed assert may print no reason.
    bool startMixer(std::string& error)
    {
        if (!prepare(error))
            return false;
        pair = host().addChannel("1-2", true, { qb::test::devicePort(0), qb::test::devicePort(1) });
        mono3 = host().addChannel("3", true, { qb::test::devicePort(2) });
        mono4 = host().addChannel("4", true, { qb::test::devicePort(3) });
        if (!host().startServices(error))
            return false;
        return pumpUntil([&] {
            return pair->getPaneController() && mono3->getPaneController() && mono4->getPaneController();
        });
    }
    // Row 4 gives the pair, row 2 input 3, and any other number input 4, not only row 3. Callers
    // must therefore sort out the window's -1 before they ask.
    HostChannel* channelOfRow(int row) const { return row == 4 ? pair : row == 2 ? mono3 : mono4; }
    // Set by startMixer alone; these three stay null in a test that calls prepare and
    // startServices itself.
    HostChannel* pair = nullptr;
    HostChannel* mono3 = nullptr;
    HostChannel* mono4 = nullptr;
};

// A value text of the device, as a fresh server object gives it.
std::u16string deviceText(int address, int value)
{
    void* obj = nullptr;
    // A failure here or in the calls below comes back as an empty string, so a caller must rule
    // out an empty text wherever it would make its check pass for nothing.
    if (CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &obj) < 0)
        return {};
    auto* api = static_cast<IQBMemAPI*>(obj);
    std::u16string text;
    char16_t* t = nullptr;
    // The order of the conditions matters: the text is asked for only after initialize succeeded,
    // and it is copied only if the call succeeded and gave a pointer.
    if (api->initialize() == S_OK && api->getValueText(uint16_t(address), 0, value, &t) == S_OK && t)
        text = t;
    // The text was copied into the string above, so the buffer can go. CoTaskMemFree accepts null,
    // which covers the paths where no text came.
    CoTaskMemFree(t);
    // The object exists even when initialize failed, so it is released on every path past its
    // creation.
    api->Release();
    return text;
}

// ---- a user's changes -----------------------------------------------------------------------

struct EditRow {
    const char* name;
    int row; // host row of the pane; -1: the hardware-setup window
    const char* value;
    // Must differ from the value at the start and lie within the value's maximum; the test checks
    // the first and waits for the second.
    int to;
    int address;
    std::vector<int> units; // where the device must hold the value
};

class UserEditTest : public testing::TestWithParam<EditRow> { };

// Each row makes one edit in the host and looks for the same number at the address on every listed
// unit. PhaseOfAPairOnBoth sets 1 once on row 4 and expects it on channels 0 and 1.
TEST_P(UserEditTest, ReachesTheDevice)
{
    const EditRow& row = GetParam();
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.startMixer(error)) << error;
    // Looked up each time: the panes are rebuilt once the device's rate is known, and a
    // rebuilt pane's values are new ones.
    auto current = [&] {
        return row.row < 0 ? qb::test::windowValue(qb::test::openHardwareSetup(fixture), row.value)
                           : qb::test::paneValue(fixture.channelOfRow(row.row), row.value);
    };
    // A list value takes its texts (the reverb time's come from the live memory).
    ASSERT_TRUE(fixture.pumpUntil([&] {
        // The maximum has to reach the target first: for ReverbTime the edit to 40 waits until the
        // list is long enough to hold it.
        HostValue* v = current();
        return v && v->maximum() >= row.to;
    })) << row.value;
    fixture.host().pumpIdle(5);
    // Looked up again after the idle passes, because the value seen in the wait may belong to a
    // pane that has been rebuilt since.
    HostValue* value = current();
    ASSERT_NE(value, nullptr) << row.value;
    // If the value already stood at the target, the device check below could pass without the edit
    // having gone anywhere.
    ASSERT_NE(value->getValue(), row.to) << "a change";
    value->setValue(row.to, true);
    for (int unit : row.units)
        EXPECT_TRUE(fixture.deviceHolds(row.address, unit, row.to)) << "unit " << unit;
}

// Units count from 0: row 2 is input 3 and so channel 2, row 3 is channel 3, and row 4 is channels
// 0 and 1. In the window, hpf must reach all four channels with one edit, while inputLevel goes to
// unit 1.
const EditRow kEditRows[] = {
    { "ReverbLevel", -1, "reverbLevel0", 90, mem::FxRevBus1Level, { 0 } },
    { "ReverbType", -1, "reverbType", 2, mem::FxRevType, { 0 } },
    { "ReverbTime", -1, "reverbTime", 40, mem::FxRevTime, { 0 } },
    { "HighPassOnEveryChannel", -1, "hpf", 4, mem::ChHpfFreq, { 0, 1, 2, 3 } },
    { "InputLevelOfInput2", -1, "inputLevel", 0, mem::HaInputGain, { 1 } },
    { "Loopback", -1, "loopBack", 1, mem::PatchLoopbackMode, { 0 } },
    { "PhaseOfAMono", 2, "phaseInvert", 1, mem::ChPhaseOnf, { 2 } },
    { "PhaseOfAPairOnBoth", 4, "phaseInvert", 1, mem::ChPhaseOnf, { 0, 1 } },
    { "HighPassFilter", 3, "highPassFilter", 1, mem::ChHpfOnf, { 3 } },
    { "ReverbSend", 3, "reverbSend", 64, mem::ChSendFxBusLevel, { 3 } },
};
// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Rows, UserEditTest, testing::ValuesIn(kEditRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserEdit, PhantomPowerIsShownOnly)
{
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.startMixer(error)) << error;
    HostValue* power = qb::test::paneValue(fixture.mono3, "phantomPower");
    ASSERT_NE(power, nullptr);
    power->setValue(1, true);
    // That something is not written cannot be waited for, so a second edit on the same pane serves
    // as a marker: once the device holds the phase, the earlier phantom-power edit has had its
    // turn.
    HostValue* phase = qb::test::paneValue(fixture.mono3, "phaseInvert");
    phase->setValue(1, true);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 1)) << "an edit after it went through";
    // Head amp 1 is the one whose changes show on this pane's row, as the
    // HeadAmpOfUnpairedChannelsOnBothRows case below has it.
    EXPECT_EQ(fixture.deviceValue(mem::HaP48VOnf, 1), 0) << "phantom power is not written";
}

// ---- the device's changes -----------------------------------------------------------------------

struct FollowRow {
    const char* name;
    const char* command; // at the simulator
    // May be empty when the command must change nothing; the row then rests on untouchedRow alone.
    std::vector<std::pair<int, int>> expected; // (host row, value) of `value`; row -1: the window
    const char* value;
    // The default -9 means that no row is checked. It cannot be -1, since that is the window,
    // which InputGainOfUnit0Ignored does check.
    int untouchedRow = -9; // a row whose value must stay as it was
};

class DeviceChangeTest : public testing::TestWithParam<FollowRow> { };

TEST_P(DeviceChangeTest, ReachesTheRightRows)
{
    const FollowRow& row = GetParam();
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.startMixer(error)) << error;
    qb::testhost::SkinWindow* window = qb::test::openHardwareSetup(fixture);
    ASSERT_NE(window, nullptr);
    // Pane values are looked up by row at each call, while the window is opened once and kept for
    // the whole test.
    auto valueOf = [&](int r) {
        return r < 0 ? qb::test::windowValue(window, row.value)
                     : qb::test::paneValue(fixture.channelOfRow(r), row.value);
    };
    // Read before the command goes out; afterwards a wrongly changed value would be taken for the
    // old one.
    int before = 0;
    if (row.untouchedRow != -9)
        before = valueOf(row.untouchedRow)->getValue();
    ASSERT_TRUE(fixture.control(row.command));
    for (auto [r, v] : row.expected) {
        HostValue* value = valueOf(r);
        ASSERT_NE(value, nullptr) << r;
        // The copy v = v is needed because a structured binding cannot be captured directly by a
        // lambda before C++20.
        EXPECT_TRUE(fixture.pumpUntil([&, v = v] { return value->getValue() == v; })) << "row " << r;
    }
    if (row.untouchedRow != -9) {
        // An unwanted change needs time to show, so a few idle passes run before the comparison.
        // With no expected rows, as for InputGainOfUnit0Ignored, they are the only pause after the
        // command.
        fixture.host().pumpIdle(5);
        EXPECT_EQ(valueOf(row.untouchedRow)->getValue(), before);
    }
}

// The numbers after the address are unit and value. Channel 1 is half of the pair, so its phase
// shows on row 4. Head amp 0 shows on the pair, and head amp 1 on rows 2 and 3 together, so one
// command there has two expected rows.
const FollowRow kFollowRows[] = {
    { "PhaseOfAMono", "set ChPhaseOnf 2 1", { { 2, 1 } }, "phaseInvert", 3 },
    { "PhaseOfAPairedChannelGoesToThePair", "set ChPhaseOnf 1 1", { { 4, 1 } }, "phaseInvert" },
    { "HeadAmpOfUnpairedChannelsOnBothRows", "set HaP48VOnf 1 1", { { 2, 1 }, { 3, 1 } }, "phantomPower" },
    { "HeadAmpOfThePairOnThePairOnly", "set HaP48VOnf 0 1", { { 4, 1 } }, "phantomPower", 2 },
    { "InputGainOfUnit0Ignored", "set HaInputGain 0 0", {}, "inputLevel", -1 },
    { "InputGainOfUnit1", "set HaInputGain 1 0", { { -1, 0 } }, "inputLevel" },
    { "HighPassFrequency", "set ChHpfFreq 0 4", { { -1, 4 } }, "hpf" },
    { "ReverbSend", "set ChSendFxBusLevel 3 50", { { 3, 50 } }, "reverbSend", 2 },
    { "ReverbLevel", "set FxRevBus1Level 0 80", { { -1, 80 } }, "reverbLevel0" },
    { "ReverbTime", "set FxRevTime 0 30", { { -1, 30 } }, "reverbTime" },
};
INSTANTIATE_TEST_SUITE_P(Rows, DeviceChangeTest, testing::ValuesIn(kFollowRows),
    [](const auto& info) { return std::string(info.param.name); });

// The device changes the reverb time just after the window's refresh read it from the memory:
// the row ends on the device's value, and the value read is not written back over it.
TEST(DeviceChange, ReverbTimeChangedWhileTheWindowReadsItEndsOnTheRow)
{
    // Declared before the fixture, so it is in place when the extension creates its server and is
    // destroyed only after the fixture is gone.
    qb::test::FakeServerClass servers;
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    ASSERT_TRUE(fixture.pumpUntil([&] { return !servers.servers().empty(); }));
    qb::test::FakeMemApi* own = servers.servers().front();
    // Stored before the status is sent, so that 23 is what the window's refresh finds and 30 is
    // clearly the later value.
    own->setStoredValue(mem::FxRevTime, 0, 23);
    own->statusFromDevice(kMemStatusVersions, 0);
    ASSERT_TRUE(own->waitForDeviceThread());
    qb::testhost::SkinWindow* window = qb::test::openHardwareSetup(fixture);
    HostValue* time = qb::test::windowValue(window, "reverbTime");
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(time->texts().empty()) << "the texts, and the value with them, come on the next pass";

    // Set up while the texts are still missing, that is, before the refresh has done its read. The
    // refresh then gets 23 and the device moves to 30 right behind it; a row left on 23, or a 23
    // written to the memory, would lose the device's change.
    own->changeFromDeviceAfterNextRead(mem::FxRevTime, 0, 30);
    EXPECT_TRUE(fixture.pumpUntil([&] { return time->getValue() == 30; })) << time->getValue();
    EXPECT_EQ(own->storedValue(mem::FxRevTime, 0), 30);
    EXPECT_EQ(own->journalOf("setValue 51 ").size(), 0u) << "nothing written back";
}

// ---- the hardware-setup page ------------------------------------------------------------------

TEST(HardwareSetupPage, MatrixAndReverbTimeReadTypedTextsByTheDevicesRules)
{
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.startMixer(error)) << error;
    qb::testhost::SkinWindow* window = qb::test::openHardwareSetup(fixture);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Kolvarden QB318 Hardware Setup");
    HostValue* matrix = qb::test::windowValue(window, "reverbMatrix");
    HostValue* level = qb::test::windowValue(window, "reverbLevel0");
    ASSERT_TRUE(matrix && level);

    EXPECT_EQ(matrix->cellText(0, "name"), u" Mix 1 L/R");
    // The expected text is asked of the device for the current level, so the test does not depend
    // on the level the device starts with.
    EXPECT_EQ(matrix->cellText(0, "value"), deviceText(mem::FxRevBus1Level, level->getValue()));
    EXPECT_EQ(matrix->cellText(1, "name"), std::nullopt) << "no row 1";
    // The check mark: set on the row the reverb goes to (mix 1, destination 0), clear on any
    // other; only the state column has one.
    const struct {
        // Rows 1 and -1 do not exist, yet their state column answers false; no value at all means
        // a column without a mark. The column "states" makes sure that the name is matched whole
        // and not by its beginning.
        int row;
        const char* column;
        std::optional<bool> mark;
    } marks[] = { { 0, "state", true }, { 1, "state", false }, { -1, "state", false },
        { 0, "name", std::nullopt }, { 0, "value", std::nullopt }, { 0, "states", std::nullopt } };
    // The table of marks holds only for destination 0, so that is made sure of first.
    ASSERT_EQ(qb::test::windowValue(window, "reverbDestination")->getValue(), 0);
    for (const auto& m : marks)
        EXPECT_EQ(matrix->cellState(m.row, m.column), m.mark) << m.row << " " << m.column;

    const std::u16string typed = deviceText(mem::FxRevBus1Level, 80);
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(matrix->typeIntoCell(0, "value", typed), kResultOk);
    EXPECT_EQ(level->getValue(), 80);
    EXPECT_TRUE(fixture.deviceHolds(mem::FxRevBus1Level, 0, 80));
    // The matrix answers kResultOk even for a text it cannot read, so only the unchanged level
    // tells. The reverb time below differs: it answers kResultFalse.
    EXPECT_EQ(matrix->typeIntoCell(0, "value", u"loud"), kResultOk);
    EXPECT_EQ(level->getValue(), 80) << "a text the device cannot read changes nothing";

    HostValue* time = qb::test::windowValue(window, "reverbTime");
    ASSERT_NE(time, nullptr);
    // The list can still be empty just after the window opens, so typing waits until all its texts
    // are there.
    ASSERT_TRUE(fixture.pumpUntil([&] { return time->texts().size() == 70; }))
        << "the time texts of the hall";
    EXPECT_EQ(time->typeText(deviceText(mem::FxRevTime, 40)), kResultOk);
    EXPECT_TRUE(fixture.deviceHolds(mem::FxRevTime, 0, 40));
    EXPECT_EQ(time->typeText(u"forever"), kResultFalse);
    EXPECT_EQ(time->getValue(), 40);

    void* obj = nullptr;
    ASSERT_EQ(window->controller()->queryInterface(IPlugController3::iid, &obj), kResultOk);
    // queryInterface hands over a reference of its own; adopt takes it without adding another, so
    // it is released exactly once.
    auto sub = IPtr<IPlugController3>::adopt(static_cast<IPlugController3*>(obj));
    FUnknown* controller = nullptr;
    // Any name that begins with "hardware" gets a controller, whatever follows it; "hardwar", one
    // letter short, is refused like an unrelated name.
    EXPECT_EQ(sub->getSubController("hardware0", &controller), kResultOk);
    EXPECT_NE(controller, nullptr);
    EXPECT_EQ(sub->getSubController("hardwareAnything", &controller), kResultOk);
    EXPECT_EQ(sub->getSubController("hardwar", &controller), kResultFalse);
    EXPECT_EQ(sub->getSubController("settings", &controller), kResultFalse);
}

TEST(HardwareSetupPage, TabsFollowOneAnother)
{
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.startMixer(error)) << error;
    qb::testhost::SkinWindow* window = qb::test::openHardwareSetup(fixture);
    HostValue* page = qb::test::windowValue(window, "pageSelect");
    HostValue* reverb = qb::test::windowValue(window, "pageSelectRR");
    HostValue* settings = qb::test::windowValue(window, "pageSelectSt");
    ASSERT_TRUE(page && reverb && settings);
    EXPECT_EQ(page->getValue(), 0);
    // Page 0 is the reverb routing and page 1 the settings. Choosing one tab must move pageSelect
    // and clear the other tab, and the test goes there and back to see both directions.
    settings->setValue(1, true);
    EXPECT_EQ(page->getValue(), 1);
    EXPECT_EQ(reverb->getValue(), 0);
    reverb->setValue(1, true);
    EXPECT_EQ(page->getValue(), 0);
    EXPECT_EQ(settings->getValue(), 0);
}

// A pane's set-up button shows the reverb routing whatever page the window was left on: it
// opens a closed window there, and brings an open one to the front and switches it there.
struct SetupButtonRow {
    const char* name;
    bool windowOpen;
};

class SetupButtonTest : public testing::TestWithParam<SetupButtonRow> { };

TEST_P(SetupButtonTest, ShowsTheWindowOnItsFirstPage)
{
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.startMixer(error)) << error;
    qb::testhost::SkinWindow* window = qb::test::openHardwareSetup(fixture);
    ASSERT_NE(window, nullptr);
    // Both cases leave the window on page 1 first, so that in the open window page 0 can only come
    // from the button.
    qb::test::windowValue(window, "pageSelectSt")->setValue(1, true);
    ASSERT_EQ(qb::test::windowValue(window, "pageSelect")->getValue(), 1);
    if (!GetParam().windowOpen) {
        window->close();
        // The wait makes sure that the old window is gone; otherwise the search after the button
        // press could find it instead of a newly opened one.
        ASSERT_TRUE(
            fixture.pumpUntil([&] { return !qb::test::windowOf(fixture, "AudioHardwareSetupPanel"); }));
    }
    // Taken before the button is pressed, to be compared with one more afterwards. In the closed
    // case the old window pointer is not used again.
    const int fronts = GetParam().windowOpen ? window->timesBroughtToFront() : 0;

    qb::testhost::HostValue* button = qb::test::paneValue(fixture.mono3, "pageReverb");
    ASSERT_NE(button, nullptr);
    button->setValue(1, true);
    qb::testhost::SkinWindow* shown = nullptr;
    // The window is searched for on each pass, since in the closed case it appears only later. The
    // pass that succeeds leaves it in shown for the checks below.
    ASSERT_TRUE(fixture.pumpUntil([&] {
        shown = qb::test::windowOf(fixture, "AudioHardwareSetupPanel");
        return shown && qb::test::windowValue(shown, "pageSelect")->getValue() == 0;
    }));
    // The button must not open a second window beside the first.
    EXPECT_EQ(fixture.host().skin().windows().size(), 1u);
    if (GetParam().windowOpen) {
        EXPECT_EQ(shown, window);
        EXPECT_EQ(shown->timesBroughtToFront(), fronts + 1);
        EXPECT_EQ(qb::test::windowValue(shown, "pageSelectRR")->getValue(), 1);
        EXPECT_EQ(qb::test::windowValue(shown, "pageSelectSt")->getValue(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupButtonTest,
    testing::Values(SetupButtonRow { "ClosedWindow", false }, SetupButtonRow { "OpenWindow", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HardwareSetupPage, OptionTextsAreReadOncePerProcess)
{
    qb::test::FakeServerClass servers;
    MixerFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    fixture.host().addChannel("3", true, { qb::test::devicePort(2) });
    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    // The fake device never answers; the panes are built by a host that rebuilds its mixer.
    ASSERT_TRUE(fixture.pumpUntil([&] { return !servers.servers().empty(); }));
    // Counts the servers that were asked for these texts at least once, not the single calls: a
    // server that read them twice still counts as one.
    const auto readers = [&] {
        int n = 0;
        for (qb::test::FakeMemApi* s : servers.servers())
            n += !s->journalOf("getValueText 63 ").empty();
        return n;
    };
    // At most one, not exactly one: the reading may not have happened yet, as the device's status
    // is sent only below.
    EXPECT_LE(readers(), 1);
    auto* own = servers.servers().front();
    own->statusFromDevice(kMemStatusVersions, 0);
    ASSERT_TRUE(own->waitForDeviceThread());
    ASSERT_TRUE(fixture.pumpUntil([&] { return readers() == 1; }));
    // Opening the window and announcing the mixer again are the two occasions on which the texts
    // could be read anew, so the count is taken once more after both.
    fixture.host().actions().fire("Devices", "Audio Hardware Setup    ", false);
    fixture.host().pumpIdle(3);
    fixture.host().announceChannels();
    fixture.host().pumpIdle(3);
    EXPECT_EQ(readers(), 1) << "one fresh server read the texts, for every pane and window";
}

TEST(HardwareSetupPage, TheProgramListsThePageAgainstTheDevice)
{
    // This fixture supplies the device and the expected values only. Its own host never starts the
    // services; the extension under test runs in the separate program.
    ExtensionFixture fixture(qb::test::withoutInputs());
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    // Starts at -1 so that a run which never reports a status does not pass for a success.
    int status = -1;
    const std::string out
        = qb::test::runProgram({ std::getenv("QB318_TESTHOST"), "extension", ExtensionFixture::modulePath(),
                                   "--idle-ms", "1500", "hwsetup" },
            status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("window \"Kolvarden QB318 Hardware Setup\""), std::string::npos) << out;
    EXPECT_NE(out.find("value reverbType id=3104 value=0 text=\"Hall\" options=\"Hall\",\"Room\",\"Plate\""),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("value hpf id=4000 value=2 text=\" 80Hz\""), std::string::npos) << out;
    EXPECT_NE(out.find("value reverbMatrix id=3100"), std::string::npos) << out;
    EXPECT_NE(out.find("row0=[x \" Mix 1 L/R\""), std::string::npos) << out;
    // There is one reverb level, in line with the matrix having a row 0 and no row 1.
    EXPECT_NE(out.find("value reverbLevel1: none"), std::string::npos) << out;
    // The reverb time's texts come with the extension's idle calls after the window opened:
    // the listing shows the device's text of its value, not an empty one.
    const auto time = fixture.deviceValue(mem::FxRevTime, 0);
    ASSERT_TRUE(time);
    const std::string text = qb::text::utf16ToUtf8(deviceText(mem::FxRevTime, *time));
    // An empty text would turn the search below into one for text="", which a listing without the
    // text would satisfy.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(out.find("value reverbTime id=3105 value=" + std::to_string(*time) + " text=\"" + text + "\""),
        std::string::npos)
        << out;
}

} // namespace
