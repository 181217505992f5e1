// The device connection state machine on the host's idle pump, against the real memory server
// over the simulated device (a fake server only where the device must stay silent): set-up and
// first connection, the panes of the host's channels, the sample rate, the driver changing,
// the device going and coming, the hand-over with the mixer application, and the filters of
// the host's notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "FakeServerClass.h"
#include "extension/IPlugController2.h"
#include "memapi/model/ParamAddress.h"
#include "switchpeer/testsupport/SwitchPeer.h"
#include "testsupport/Wait.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::test::ExtensionFixture;
using qb::test::ExtensionSetup;
using qb::test::kSlowMs;
namespace mem = qb::mem;

// The four trailing blanks belong to the name. It serves both as the name in the host's device
// list and as the name of the action that opens the window, and the action is refused without
// them.
constexpr char kHardwareSetup[] = "Audio Hardware Setup    ";

// Asks the controller the channel has at this moment, so the result follows a rebuilt pane. A null
// channel, a channel without a pane and a controller without the second interface all count as not
// granted, which lets the tests poll it while panes come and go.
bool granted(HostChannel* channel, const char* feature)
{
    void* obj = nullptr;
    IPlugController* controller = channel ? channel->getPaneController() : nullptr;
    if (!controller || controller->queryInterface(IPlugController2::iid, &obj) != kResultOk)
        return false;
    // queryInterface has already counted a reference for the caller; adopt takes that one over
    // instead of adding another, and it is released when features goes out of scope.
    auto features = IPtr<IPlugController2>::adopt(static_cast<IPlugController2*>(obj));
    return features->hasFeature(feature) == kResultOk;
}

// Fetches the list anew on each call, so it can serve as the condition of pumpUntil.
bool hasDevice(ExtensionHost& host, const std::string& name)
{
    const auto names = host.devices().deviceNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The calls of the log that start with one of the prefixes, in order.
std::vector<std::string> callsOf(const CallLog& log, std::initializer_list<const char*> prefixes)
{
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // A line that fits two prefixes would be listed twice, so the prefixes passed must not
    // overlap.
    std::vector<std::string> out;
    for (const std::string& line : log.lines())
        for (const char* p : prefixes)
            if (line.rfind(p, 0) == 0)
                out.push_back(line);
    return out;
}

TEST(StateMachine, SetsUpInOrderAndTheFirstConnectionLoadsTheDefaultScene)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    // Channel 1 is the yardstick for the default: its value is read before the services start and
    // channel 0 is then moved 7 away from it. Channel 0 can only come back to that value if the
    // scene is really sent to the device. The change has to come before startServices, or it could
    // land after the scene was loaded.
    const auto untouched = fixture.deviceValue(mem::ChSendFxBusLevel, 1);
    ASSERT_TRUE(untouched);
    ASSERT_TRUE(fixture.control("set ChSendFxBusLevel 0 " + std::to_string(*untouched + 7)));
    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());

    EXPECT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 0, *untouched))
        << "the default scene reached the device";
    // The log must match line for line, in this order and with the object numbers that are part of
    // its text. An additional call under one of the prefixes, or objects numbered differently,
    // changes the expected list.
    EXPECT_EQ(callsOf(fixture.host().log(),
                  { "driver.", "setup.", "devices.addDevice ", "devices.findDevice \"VST",
                      "dependencies.addDependent" }),
        (std::vector<std::string> { "dependencies.addDependent #9 #10 -> 0", "driver.getSelectedDriverName",
            "setup.deviceSetupStarting",
            "devices.addDevice 648DCD54C5D8D332C478739DCB8F8E45 \"Audio Hardware Setup    \"",
            "devices.addDevice -> #18", "devices.findDevice \"VST Mixer\"",
            "dependencies.addDependent #19 #10 -> 0" }));
    EXPECT_TRUE(hasDevice(fixture.host(), kHardwareSetup));
}

// ---- panes ----------------------------------------------------------------------------------

struct ChannelSpec {
    const char* name;
    bool input;
    std::vector<int> ports; // device inputs 0..3; 9: a port of another device
    // Applies to all ports of the channel.
    bool valid = true;
};

// One mixer layout and its outcome. panes runs parallel to channels and needs an entry for each,
// while paired always has four entries, one per device channel, even if the row has a single mixer
// channel.
struct PaneRow {
    const char* name;
    std::vector<ChannelSpec> channels;
    std::vector<bool> panes; // per channel
    std::vector<int> paired; // ChPairOnf of device channels 0..3 afterwards
};

class PaneMatchingTest : public testing::TestWithParam<PaneRow> { };

TEST_P(PaneMatchingTest, ChannelsGetPanesByTheirPorts)
{
    const PaneRow& row = GetParam();
    // Starts without the usual input channels, so that only the row's own channels compete for the
    // device's inputs. Their order in the row matters, since the first to claim an input keeps it.
    ExtensionFixture fixture(qb::test::withoutInputs());
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    std::vector<HostChannel*> channels;
    for (const ChannelSpec& c : row.channels) {
        std::vector<PortInfo> ports;
        for (int p : c.ports) {
            PortInfo port = qb::test::devicePort(p);
            // Only the name marks the port as another device's; its other properties are those
            // devicePort gives.
            if (p == 9)
                port.name = u"Other Input 1";
            port.valid = c.valid;
            ports.push_back(port);
        }
        channels.push_back(fixture.host().addChannel(c.name, c.input, ports));
    }
    // The channels are added before this point, so the extension finds them already there when it
    // sets up.
    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    // The device is open once the hardware-setup window can open.
    fixture.host().actions().fire("Devices", kHardwareSetup, false);
    ASSERT_TRUE(fixture.pumpUntil([&] { return !fixture.host().skin().windows().empty(); }));
    // Some rows expect a channel to stay without a pane, and nothing happens then that one could
    // wait for; a few more idle calls give a wrong pane the chance to appear.
    fixture.host().pumpIdle(3);
    for (size_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(channels[i]->getPaneController() != nullptr, row.panes[i]) << row.channels[i].name;
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(fixture.deviceHolds(mem::ChPairOnf, c, row.paired[size_t(c)], 5000)) << "channel " << c;
}

// Two ports make a stereo pane only as inputs 0 and 1 or 2 and 3; 1 and 2 straddle the pairs and
// get none. Each input serves one channel. In MonoThenThePairOverIt channel "1" takes input 0, so
// "1-2" is turned down and inputs 0 and 1 stay unpaired, while "3-4" is free and sets the flag on
// both its halves: 0, 0, 1, 1.
const PaneRow kPaneRows[] = {
    { "FourMonoInputs",
        { { "1", true, { 0 } }, { "2", true, { 1 } }, { "3", true, { 2 } }, { "4", true, { 3 } } },
        { true, true, true, true }, { 0, 0, 0, 0 } },
    { "TwoStereoPairs", { { "1-2", true, { 0, 1 } }, { "3-4", true, { 2, 3 } } }, { true, true },
        { 1, 1, 1, 1 } },
    { "TwoPortsThatAreNoPair", { { "2-3", true, { 1, 2 } }, { "1", true, { 0 } } }, { false, true },
        { 0, 0, 0, 0 } },
    { "TwoChannelsOnOneInput", { { "A", true, { 0 } }, { "B", true, { 0 } } }, { true, false },
        { 0, 0, 0, 0 } },
    { "MonoThenThePairOverIt", { { "1", true, { 0 } }, { "1-2", true, { 0, 1 } }, { "3-4", true, { 2, 3 } } },
        { true, false, true }, { 0, 0, 1, 1 } },
    { "OutputChannelIgnored", { { "Out", false, { 0 } }, { "2", true, { 1 } } }, { false, true },
        { 0, 0, 0, 0 } },
    { "PortsOfAnotherDevice", { { "X", true, { 9 } } }, { false }, { 0, 0, 0, 0 } },
    { "InvalidPort", { { "1", true, { 0 }, false } }, { false }, { 0, 0, 0, 0 } },
};
// The row's name becomes part of the test's name, so it must be unique among the rows and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PaneMatchingTest, testing::ValuesIn(kPaneRows),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sample rate, driver, presence --------------------------------------------------------

TEST(StateMachine, HighSampleRatesDisableTheEffectsAndRebuildThePanes)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    HostChannel* input = fixture.input(0);
    // Waits for the inserts at the initial rate first, so that the loop starts from a finished
    // pane.
    ASSERT_TRUE(fixture.pumpUntil([&] { return granted(input, "showInserts"); }));
    // Each high rate is followed by 48000, so every step after the first switches the effects over
    // and both directions are tried twice.
    for (int rate : { 192000, 48000, 176400, 48000 }) {
        // Read before the rate changes, so that a rebuild that comes at once still counts as one.
        const int built = input->panesBuilt();
        ASSERT_TRUE(fixture.control("rate " + std::to_string(rate)));
        const bool enabled = rate == 48000;
        EXPECT_TRUE(fixture.pumpUntil([&] { return input->panesBuilt() > built; }))
            << rate << " rebuilds the pane";
        EXPECT_EQ(granted(input, "showInserts"), enabled) << rate;
        EXPECT_TRUE(granted(input, "showReverb")) << "only the inserts follow the rate";
    }
}

TEST(StateMachine, AnotherDriverClosesTheWindowsDetachesThePanesAndGivesTheDeviceBack)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    ExtensionHost& host = fixture.host();
    host.actions().fire("Devices", kHardwareSetup, false);
    ASSERT_TRUE(fixture.pumpUntil([&] { return host.skin().windows().size() == 1; }));

    // The name is set before the announcement because the extension looks up the selected driver
    // in response to it. A single idle call then has to close the window, detach the panes and
    // remove the device; there is no waiting loop here.
    host.driver().setDriverName(u"Another ASIO Driver");
    host.ports().announce(IPortRegistry::kAudioDriverChanged);
    host.pumpIdle();
    EXPECT_TRUE(host.skin().windows().empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fixture.input(i)->getPaneController(), nullptr);
    EXPECT_FALSE(hasDevice(host, kHardwareSetup));
    qb::test::SwitchPeer peer;
    ASSERT_TRUE(peer.start(error)) << error;
    const auto taken = peer.acquire(0);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->owned) << "the mixer application's side can have the device";
    // The peer must let go before the driver is switched back: the extension does not set the
    // device up while another side owns it, and the wait at the end would fail.
    ASSERT_TRUE(peer.release());

    host.driver().setDriverName(u"Orvane Kolvarden USB ASIO");
    host.ports().announce(IPortRegistry::kAudioDriverChanged);
    EXPECT_TRUE(fixture.waitForDeviceOpen()) << "set up again";
}

TEST(StateMachine, UnpluggedDeviceIsReleasedAndSetUpAgainWhenPluggedIn)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    ASSERT_TRUE(fixture.control("unplug"));
    // The loss is noticed only after a while, so the test pumps until the device leaves the list
    // and only then looks at the pane.
    EXPECT_TRUE(fixture.pumpUntil([&] { return !hasDevice(fixture.host(), kHardwareSetup); }));
    EXPECT_EQ(fixture.input(0)->getPaneController(), nullptr);
    ASSERT_TRUE(fixture.control("replug"));
    EXPECT_TRUE(fixture.waitForDeviceOpen());
    EXPECT_TRUE(hasDevice(fixture.host(), kHardwareSetup));
}

TEST(StateMachine, ADeviceHeldByTheApplicationIsTakenOnceItLetsGo)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    qb::test::SwitchPeer application;
    ASSERT_TRUE(application.start(error)) << error;
    // Ownership is taken between prepare and startServices, so the extension meets an occupied
    // device at its very first attempt.
    ASSERT_TRUE(application.acquire(0)->owned);
    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    // Nothing can be waited for while the device is withheld, so a fixed number of idle calls
    // stands in for it.
    fixture.host().pumpIdle(5);
    EXPECT_FALSE(hasDevice(fixture.host(), kHardwareSetup)) << "not set up while another side drives it";
    ASSERT_TRUE(application.release());
    EXPECT_TRUE(fixture.waitForDeviceOpen());
}

// ---- a device that never answers (fake server) ------------------------------------------

int versionRequests(qb::test::FakeMemApi* server)
{
    // The blank after the 9 keeps a command number such as 90 from being counted. The count only
    // grows, so two readings around an idle call show whether that call sent a request.
    return int(server->journalOf("sendCommand 9 ").size());
}

TEST(StateMachine, VersionIsAskedEvery50IdleCallsUntilTheDeviceAnswers)
{
    // Declared before the fixture so that the fake server class is in place when the extension
    // starts, and is destroyed only after the fixture is gone.
    qb::test::FakeServerClass servers;
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    // Waits for the entry in the device list and not for the device to open, because this device
    // gives no answer until the test sends one.
    ASSERT_TRUE(fixture.pumpUntil([&] { return hasDevice(fixture.host(), kHardwareSetup); }));
    auto* server = servers.servers().front();
    EXPECT_EQ(server->journalOf("sendCommand 13 1").size(), 1u);
    const auto journal = server->journal();
    // Position of the first such line, or the journal's length if there is none. As the left side
    // of a comparison a missing line therefore fails the check, so the first two commands are
    // tested for presence as well as order.
    auto at = [&](const std::string& l) {
        return std::find(journal.begin(), journal.end(), l) - journal.begin();
    };
    EXPECT_LT(at("sendCommand 13 1"), at("sendCommand 12 0"));
    EXPECT_LT(at("sendCommand 12 0"), at("sendCommand 9 0"));
    EXPECT_EQ(versionRequests(server), 1) << "once from the set-up itself";

    // Records the number of each idle call that brought a new request. The wait above has already
    // used up an unknown part of the first period, so only the distances are checked: 37, 87 and
    // 137 would pass. With the first request due within 50 calls the third comes by 150, inside
    // the limit of 200.
    int idle = 0;
    std::vector<int> asked;
    while (asked.size() < 3 && idle < 200) {
        const int before = versionRequests(server);
        fixture.host().pumpIdle();
        ++idle;
        if (versionRequests(server) > before)
            asked.push_back(idle);
    }
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1] - asked[0], 50);
    EXPECT_EQ(asked[2] - asked[1], 50);

    EXPECT_TRUE(server->journalOf("setCurrentScene ").empty()) << "no scene before the device answered";

    // The answer the extension has been asking for. The server's device thread is waited for
    // before pumping, so that the idle calls come after the status was delivered.
    server->statusFromDevice(kMemStatusVersions, 0);
    ASSERT_TRUE(server->waitForDeviceThread());
    fixture.host().pumpIdle(2);
    const int now = versionRequests(server);
    // 120 idle calls span more than two periods of 50, so polling that went on would show up at
    // least twice.
    fixture.host().pumpIdle(120);
    EXPECT_EQ(versionRequests(server), now) << "the device answered: no more polling";
    // The first connection loads one default scene, sent on to the device (mode 2).
    const auto scenes = server->journalOf("setCurrentScene ");
    ASSERT_EQ(scenes.size(), 1u);
    // The mode is the last word of the journal line, hence the cut after the last blank.
    EXPECT_EQ(scenes[0].substr(scenes[0].rfind(' ') + 1), "2") << scenes[0];
}

// Release must not depend on the first connection: here the device is in the list and owned, but
// has never answered when it is unplugged.
TEST(StateMachine, ADeviceGoneBeforeItAnsweredIsReleasedAllTheSame)
{
    qb::test::FakeServerClass servers;
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.pumpUntil([&] { return hasDevice(fixture.host(), kHardwareSetup); }));
    ASSERT_TRUE(fixture.control("unplug"));
    EXPECT_TRUE(fixture.pumpUntil([&] { return !hasDevice(fixture.host(), kHardwareSetup); }));
    qb::test::SwitchPeer peer;
    ASSERT_TRUE(peer.start(error)) << error;
    EXPECT_TRUE(peer.acquire(0)->owned) << "the ownership went back";
}

TEST(StateMachine, StatusTypesZeroToThreeAreAccepted)
{
    qb::test::FakeServerClass servers;
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.pumpUntil([&] { return hasDevice(fixture.host(), kHardwareSetup); }));
    const auto observers = servers.servers().front()->statusObservers();
    ASSERT_EQ(observers.size(), 1u);
    for (uint32_t type : { 0u, 2u, 3u, 1u })
        EXPECT_EQ(observers[0]->onStatusChanged(type, nullptr, 0), S_OK) << type;
    // S_FALSE is a success code in COM too, so the exact value is compared; a test for success
    // alone could not tell refused types from accepted ones.
    for (uint32_t type : { 4u, 5u, 99u })
        EXPECT_EQ(observers[0]->onStatusChanged(type, nullptr, 0), S_FALSE) << type;
}

// ---- filters of the host's notifications ----------------------------------------------------

struct ActionRow {
    const char* name;
    const char* category;
    const char* action;
    // With query set, the host only asks whether the action is handled; the answer is yes, but no
    // window may open.
    bool query;
    // What fire() returns, which is separate from opens: the query row is answered and opens
    // nothing.
    bool answered;
    bool opens;
};

class ActionFilterTest : public testing::TestWithParam<ActionRow> { };

TEST_P(ActionFilterTest, OnlyTheHardwareSetupActionOpensTheWindow)
{
    const ActionRow& row = GetParam();
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    EXPECT_EQ(fixture.host().actions().fire(row.category, row.action, row.query), row.answered);
    // The window count is read only after idle calls, so that a window opened late would be seen
    // in the rows that expect none.
    fixture.host().pumpIdle(2);
    EXPECT_EQ(fixture.host().skin().windows().size(), row.opens ? 1u : 0u);
}

// Category and action must both match exactly, including case and trailing blanks. Each refused
// row differs from the first in a single one of them.
const ActionRow kActionRows[] = {
    { "Opens", "Devices", "Audio Hardware Setup    ", false, true, true },
    { "QueryOnlyAnswers", "Devices", "Audio Hardware Setup    ", true, true, false },
    { "WithoutTheBlanksRefused", "Devices", "Audio Hardware Setup", false, false, false },
    { "OtherCategoryRefused", "Studio", "Audio Hardware Setup    ", false, false, false },
    { "CaseMatters", "devices", "Audio Hardware Setup    ", false, false, false },
};
INSTANTIATE_TEST_SUITE_P(Rows, ActionFilterTest, testing::ValuesIn(kActionRows),
    [](const auto& info) { return std::string(info.param.name); });

struct PortRow {
    const char* name;
    PortInfo port;
    bool updatesPanes;
};

// The defaults describe a port that passes the filter once it has one of the device's names. Each
// refusing row changes one property, so its failure points to the check concerned.
PortInfo port(const char16_t* name, const char* type = "audio", const char* owner = "system",
    bool input = true, bool hardware = true)
{
    PortInfo p;
    p.name = name;
    p.type = type;
    p.owner = owner;
    p.input = input;
    p.hardware = hardware;
    return p;
}

class PortFilterTest : public testing::TestWithParam<PortRow> { };

TEST_P(PortFilterTest, OnlyTheDevicesInputsUpdateThePanes)
{
    const PortRow& row = GetParam();
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    ExtensionHost& host = fixture.host();
    // Starting up has already read the channels' ports; without clearing the log those calls would
    // be counted below.
    host.log().clear();
    auto changed = make<HostPort>(host.sharedLog(), row.port);
    // The changed port is reported first and the general announcement follows; the extension's
    // reaction is looked for after one idle call.
    host.ports().portChanged(changed);
    host.ports().announce(IPortRegistry::kPortsChanged);
    host.pumpIdle();
    // Reading a channel's ports is the visible trace of a pane update. Input 1 is watched although
    // the accepted row reports Input 3, so the update goes beyond the channel of the changed port.
    // Exactly one reading is expected, not one per notification.
    EXPECT_EQ(host.log().count("channel \"Input 1\".getInputPorts"), row.updatesPanes ? 1u : 0u);
}

const PortRow kPortRows[] = {
    { "DeviceInput", port(u"QB318 Input 3"), true },
    { "OutputPort", port(u"QB318 Input 3", "audio", "system", false), false },
    { "NotHardware", port(u"QB318 Input 3", "audio", "system", true, false), false },
    { "MidiPort", port(u"QB318 Input 3", "midi"), false },
    { "PortOfAPlugIn", port(u"QB318 Input 3", "audio", "plugin"), false },
    { "AnotherDevicesInput", port(u"Other Input 1"), false },
};
INSTANTIATE_TEST_SUITE_P(Rows, PortFilterTest, testing::ValuesIn(kPortRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StateMachine, NewInputChannelsOfTheMixerGetTheirPanes)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    ExtensionHost& host = fixture.host();
    // The two mono channels have to go first, since each input serves one channel and they would
    // keep inputs 2 and 3 from the new pair.
    ASSERT_TRUE(host.removeChannel(fixture.input(2)));
    ASSERT_TRUE(host.removeChannel(fixture.input(3)));
    HostChannel* pair = host.addChannel("3-4", true, { qb::test::devicePort(2), qb::test::devicePort(3) });
    host.announceChannels();
    EXPECT_TRUE(fixture.pumpUntil([&] { return pair->getPaneController() != nullptr; }));
    EXPECT_NE(fixture.input(0)->getPaneController(), nullptr) << "the others keep theirs";
    // Inputs 2 and 3 were separate until now; the new stereo pane must set the flag on both of
    // them at the device.
    EXPECT_TRUE(fixture.deviceHolds(mem::ChPairOnf, 2, 1));
    EXPECT_TRUE(fixture.deviceHolds(mem::ChPairOnf, 3, 1));
}

} // namespace
