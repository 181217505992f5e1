// The device memory and the extension's windows kept with the host's projects, against the
// real memory server over the simulated device: saved, closed and reopened by another host
// process, switched between, saved without the device, kept across a replug (also with the test
// host's session as the DAW), and read back damaged or unusable.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "extension/IProjectAttributes.h"
#include "memapi/model/ParamAddress.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::test::ExtensionFixture;
namespace mem = qb::mem;

// The device's whole memory as the simulator dumps it.
std::string dumpOf(ExtensionFixture& fixture)
{
    std::string error;
    const auto lines = fixture.device()->control("dump hex", error);
    std::string all;
    for (const std::string& l : lines.value_or(std::vector<std::string> {}))
        all += l + "\n";
    return all;
}

std::string fileOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The effect modules as the DAW has them.
std::vector<std::string> effectBundles()
{
    std::vector<std::string> out;
    for (const char* b : { "ChStrip_s", "ChStrip_m", "LUM-Q_HALL", "LUM-Q_ROOM", "LUM-Q_PLATE",
             "TK_Heritage_CLEAN", "TK_Heritage_CRUNCH", "TK_Heritage_LEAD", "TK_Heritage_DRIVE" })
        out.push_back(ExtensionFixture::bundlePath(std::string("QB318-") + b));
    return out;
}

// Opens the project file in another host process, as a user reopens it the next day: its
// output (the windows open once the project is applied among it), empty when the host failed.
// withEffects: as the DAW, with the device's inputs as mixer channels and the effect modules.
std::string reopened(const std::string& path, bool withEffects = false)
{
    std::vector<std::string> args { std::getenv("QB318_TESTHOST"), "extension",
        ExtensionFixture::modulePath(), "--idle-ms", "3000", "--project", path };
    if (withEffects) {
        args.push_back("session");
        for (const std::string& b : effectBundles())
            args.push_back(b);
    }
    int status = -1;
    const std::string out = qb::test::runProgram(args, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("project " + path + ": opened"), std::string::npos) << out;
    return status == 0 ? out : std::string();
}

class Projects : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(fixture.start(error)) << error;
        ASSERT_TRUE(fixture.waitForDeviceOpen());
    }
    // Waits until the project's state was applied: the device is treated as new until it
    // answers again, and the panes are attached anew then.
    bool settled(int builtBefore)
    {
        return fixture.pumpUntil([&] { return fixture.input(0)->panesBuilt() > builtBefore; })
            && pumpRounds(5);
    }
    int built() const { return fixture.input(0)->panesBuilt(); }
    // What act does to the host's projects, once the extension has applied it.
    template <class Act> HostProject* settling(Act act)
    {
        const int before = built();
        HostProject* project = act();
        EXPECT_TRUE(settled(before));
        return project;
    }
    bool pumpRounds(int n)
    {
        for (int i = 0; i < n; ++i)
            fixture.pump();
        return true;
    }
    // A user's edit of a pane value.
    void edit(int input, const char* name, int value)
    {
        HostValue* v = qb::test::paneValue(fixture.input(input), name);
        ASSERT_NE(v, nullptr);
        v->setValue(value, true);
    }
    ExtensionFixture fixture;
    qb::test::TempDir dir { "projects" };
};

TEST_F(Projects, SavedClosedAndReopenedInAnotherHostRestoresTheDeviceAndWindows)
{
    HostProject* project = settling([&] { return fixture.host().newProject("A"); });
    edit(1, "reverbSend", 77);
    edit(2, "phaseInvert", 1);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 77));
    ASSERT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 1));
    ASSERT_NE(qb::test::openHardwareSetup(fixture), nullptr);
    const std::string saved = dumpOf(fixture);
    const std::string path = dir.file("A.qbproject");
    ASSERT_TRUE(fixture.host().saveProject(project, path));
    fixture.host().closeProject(project);
    fixture.host().stopServices();

    // Something else happens on the device meanwhile.
    ASSERT_TRUE(fixture.control("set ChSendFxBusLevel 1 5"));
    ASSERT_TRUE(fixture.control("set ChPhaseOnf 2 0"));
    ASSERT_NE(dumpOf(fixture), saved);

    const std::string out = reopened(path);
    ASSERT_FALSE(out.empty());
    EXPECT_NE(
        out.find("window AudioHardwareSetupPanel \"Kolvarden QB318 Hardware Setup\""), std::string::npos)
        << out;
    EXPECT_EQ(dumpOf(fixture), saved) << "the device's memory, byte for byte";
}

TEST_F(Projects, SwitchingProjectsRestoresEachOnesDevice)
{
    HostProject* a = settling([&] { return fixture.host().newProject("A"); });
    edit(0, "highPassFilter", 1);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChHpfOnf, 0, 1));
    ASSERT_NE(qb::test::openHardwareSetup(fixture), nullptr);
    const std::string stateA = dumpOf(fixture);

    settling([&] {
        fixture.host().newProject("B");
        return nullptr;
    });
    EXPECT_TRUE(fixture.deviceHolds(mem::ChHpfOnf, 0, 0)) << "a new project starts from the default scene";
    EXPECT_EQ(qb::test::windowOf(fixture, "AudioHardwareSetupPanel"), nullptr);
    edit(0, "reverbSend", 33);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 0, 33));

    settling([&] {
        fixture.host().switchProject(a);
        return nullptr;
    });
    ASSERT_TRUE(fixture.pumpUntil([&] { return dumpOf(fixture) == stateA; })) << "A's memory again";
    EXPECT_NE(qb::test::windowOf(fixture, "AudioHardwareSetupPanel"), nullptr) << "and A's window";
}

TEST_F(Projects, ANewProjectKeepsTheChannelPairing)
{
    // Inputs 3 and 4 have no channel in the mixer: only the default scene decides their pairing.
    ASSERT_TRUE(fixture.host().removeChannel(fixture.input(2)));
    ASSERT_TRUE(fixture.host().removeChannel(fixture.input(3)));
    fixture.host().announceChannels();
    settling([&] { return fixture.host().newProject("A"); });
    ASSERT_TRUE(fixture.control("set ChPairOnf 2 1"));
    ASSERT_TRUE(fixture.deviceHolds(mem::ChPairOnf, 3, 1));
    ASSERT_TRUE(fixture.control("set ChPhaseOnf 2 1"));
    // The new project's default scene takes the pairing from the memory server, which hears
    // the device's changes in order: once a later one shows in a pane, it has the pairing.
    ASSERT_TRUE(fixture.control("set ChSendFxBusLevel 0 41"));
    HostValue* send = qb::test::paneValue(fixture.input(0), "reverbSend");
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(fixture.pumpUntil([&] { return send->getValue() == 41; }));
    settling([&] { return fixture.host().newProject("B"); });
    EXPECT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 0)) << "the default scene";
    EXPECT_EQ(fixture.deviceValue(mem::ChPairOnf, 2), 1) << "with the pairing the device had";
    EXPECT_EQ(fixture.deviceValue(mem::ChPairOnf, 3), 1);
}

// A save while the device is away keeps what the user set last: the state the extension kept
// when the device left, whether the project was saved before the last edit or never.
struct AwayCase {
    const char* name;
    bool savedBefore; // saved once with the reverb send at 50, before it went to 90
};
void PrintTo(const AwayCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedWithoutTheDevice : public Projects, public testing::WithParamInterface<AwayCase> { };

TEST_P(SavedWithoutTheDevice, KeepsWhatTheUserSetLast)
{
    HostProject* project = settling([&] { return fixture.host().newProject("A"); });
    const std::string path = dir.file("A.qbproject");
    edit(0, "insertMode", 1);
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.deviceValue(mem::ChFxInsPostPatch, 0) > 0; }));
    edit(1, "reverbSend", 50);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 50));
    if (GetParam().savedBefore) {
        ASSERT_TRUE(fixture.host().saveProject(project, path));
    }
    edit(1, "reverbSend", 90);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 90));
    const std::string device = dumpOf(fixture);

    ASSERT_TRUE(fixture.control("unplug"));
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.input(0)->getPaneController() == nullptr; }));
    ASSERT_TRUE(fixture.host().saveProject(project, path));
    ASSERT_NE(fileOf(path).find("MemAPI"), std::string::npos) << "the device's state in the project";
    fixture.host().closeProject(project);
    fixture.host().stopServices();

    // The device comes back holding something else; the project is opened again.
    ASSERT_TRUE(fixture.control("replug"));
    ASSERT_TRUE(fixture.control("set ChSendFxBusLevel 1 5"));
    ASSERT_FALSE(reopened(path).empty());
    EXPECT_EQ(fixture.deviceValue(mem::ChSendFxBusLevel, 1), 90);
    EXPECT_TRUE(dumpOf(fixture) == device) << "the device's memory, byte for byte, the strip inserted";
}

const AwayCase kAway[] = {
    { "AnEditAfterTheLastSave", true },
    { "AProjectNeverSavedBefore", false },
};
INSTANTIATE_TEST_SUITE_P(Projects, SavedWithoutTheDevice, testing::ValuesIn(kAway),
    [](const testing::TestParamInfo<AwayCase>& info) { return std::string(info.param.name); });

// A project made while the device is away holds the state the device would get with it: the
// default scene.
TEST_F(Projects, ANewProjectSavedWithoutTheDeviceHoldsTheDefaultScene)
{
    settling([&] { return fixture.host().newProject("A"); });
    edit(2, "phaseInvert", 1);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 1));
    ASSERT_TRUE(fixture.control("unplug"));
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.input(0)->getPaneController() == nullptr; }));
    HostProject* made = fixture.host().newProject("B");
    const std::string path = dir.file("B.qbproject");
    ASSERT_TRUE(fixture.host().saveProject(made, path));
    ASSERT_NE(fileOf(path).find("MemAPI"), std::string::npos);
    fixture.host().stopServices();

    ASSERT_TRUE(fixture.control("replug"));
    ASSERT_FALSE(reopened(path).empty());
    EXPECT_EQ(fixture.deviceValue(mem::ChPhaseOnf, 2), 0) << "the default scene";
}

// A short unplug while a project is open: the device comes back with the project's state,
// not the default scene, and no save on the way stores anything else.
TEST_F(Projects, AReplugWithAProjectOpenKeepsTheDeviceAndEverySave)
{
    HostProject* project = settling([&] { return fixture.host().newProject("A"); });
    edit(1, "reverbSend", 77);
    edit(2, "phaseInvert", 1);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 77));
    ASSERT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 1));
    const std::string path = dir.file("A.qbproject");
    ASSERT_TRUE(fixture.host().saveProject(project, path));
    const std::string saved = fileOf(path);
    const std::string device = dumpOf(fixture);

    ASSERT_TRUE(fixture.control("unplug"));
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.input(0)->getPaneController() == nullptr; }));
    ASSERT_TRUE(fixture.control("replug"));
    // The host saves after every idle round until the device is back in the panes.
    int saves = 0;
    std::string differing;
    ASSERT_TRUE(fixture.pumpUntil([&] {
        const bool back = fixture.input(0)->getPaneController() != nullptr;
        ++saves;
        if (!fixture.host().saveProject(project, path) || (fileOf(path) != saved && differing.empty()))
            differing = "save " + std::to_string(saves);
        return back;
    }));
    EXPECT_EQ(differing, "") << "a save stored something other than the project's state";
    EXPECT_TRUE(dumpOf(fixture) == device) << "the device's memory, byte for byte";
    EXPECT_EQ(fixture.deviceValue(mem::ChSendFxBusLevel, 1), 77);
    ASSERT_TRUE(fixture.host().saveProject(project, path));
    EXPECT_TRUE(fileOf(path) == saved) << "the save once the device is back";
}

// The same as a user does it: the test host's session as the DAW, a process of its own.
class SessionPeer {
public:
    // With the effect modules in the DAW when withEffects.
    bool start(std::string& error, bool withEffects = false)
    {
        std::vector<std::string> args { "extension", ExtensionFixture::modulePath(), "--idle-ms", "0",
            "session" };
        if (withEffects)
            for (const std::string& b : effectBundles())
                args.push_back(b);
        if (!process_.start(std::getenv("QB318_TESTHOST"), args, {}, error))
            return false;
        return answer("ready");
    }
    bool ask(const std::string& request) { return process_.writeLine(request) && answer("ok"); }
    ~SessionPeer()
    {
        if (process_.writeLine("quit"))
            answer("ok");
        process_.waitExit(qb::test::kSlowMs);
    }

private:
    // Reads up to the request's answer: true when it is `good`.
    bool answer(const std::string& good)
    {
        std::string line;
        while (process_.readLine(line, qb::test::kSlowMs))
            if (line == good || line.rfind("error", 0) == 0)
                return line == good;
        return false;
    }
    qb::test::ChildProcess process_;
};

TEST(ProjectSession, AReplugKeepsTheDeviceAndTheNextSave)
{
    ExtensionFixture fixture; // the registry and the simulator; its own host stays idle
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    qb::test::TempDir dir { "session" };
    SessionPeer daw;
    ASSERT_TRUE(daw.start(error)) << error;
    ASSERT_TRUE(daw.ask("set 2 reverbSend 77"));
    ASSERT_TRUE(daw.ask("set 3 phaseInvert 1"));
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 77));
    ASSERT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 1));
    ASSERT_TRUE(daw.ask("save " + dir.file("before.qbproject")));
    const std::string device = dumpOf(fixture);

    ASSERT_TRUE(fixture.control("unplug"));
    ASSERT_TRUE(daw.ask("panes gone"));
    ASSERT_TRUE(fixture.control("replug"));
    ASSERT_TRUE(daw.ask("panes shown"));
    ASSERT_TRUE(daw.ask("save " + dir.file("after.qbproject")));
    EXPECT_TRUE(dumpOf(fixture) == device) << "the device's memory, byte for byte";
    EXPECT_EQ(fixture.deviceValue(mem::ChSendFxBusLevel, 1), 77);
    EXPECT_TRUE(fileOf(dir.file("after.qbproject")) == fileOf(dir.file("before.qbproject")))
        << "the save after the replug";
}

// The user's save while the device is away, with an effect window open, in the DAW: reopened
// later, the project gives the device the last edit, the effect and the window again.
struct SessionAwayCase {
    const char* name;
    std::vector<std::string> opening; // the requests that insert the effect and open its window
    int patchAddress, patchChannel; // where the device holds the effect once inserted
    const char* title; // the window's
};
void PrintTo(const SessionAwayCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionSavedWithoutTheDevice : public testing::TestWithParam<SessionAwayCase> { };

TEST_P(SessionSavedWithoutTheDevice, ReopensWithTheLastEditAndTheWindow)
{
    const SessionAwayCase& c = GetParam();
    ExtensionFixture fixture; // the registry and the simulator; its own host stays idle
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    qb::test::TempDir dir { "session-away" };
    const std::string path = dir.file("project.qbproject");
    std::string device;
    {
        SessionPeer daw;
        ASSERT_TRUE(daw.start(error, true)) << error;
        for (size_t i = 0; i < c.opening.size(); ++i) {
            ASSERT_TRUE(daw.ask(c.opening[i])) << c.opening[i];
            if (i == 0 && c.patchAddress >= 0) {
                ASSERT_TRUE(qb::test::waitUntil(
                    [&] { return fixture.deviceValue(c.patchAddress, c.patchChannel) > 0; },
                    qb::test::kSlowMs));
            }
        }
        ASSERT_TRUE(daw.ask("set 2 reverbSend 50"));
        ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 50));
        ASSERT_TRUE(daw.ask("save " + path));
        ASSERT_TRUE(daw.ask("set 2 reverbSend 90"));
        ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 1, 90));
        device = dumpOf(fixture);

        ASSERT_TRUE(fixture.control("unplug"));
        ASSERT_TRUE(daw.ask("panes gone"));
        ASSERT_TRUE(daw.ask("save " + path)) << "the save answers ok";
    }
    ASSERT_TRUE(fixture.control("replug"));
    ASSERT_TRUE(fixture.control("set ChSendFxBusLevel 1 5"));
    const std::string out = reopened(path, true);
    EXPECT_EQ(fixture.deviceValue(mem::ChSendFxBusLevel, 1), 90);
    EXPECT_TRUE(dumpOf(fixture) == device) << "the device's memory, byte for byte";
    EXPECT_NE(out.find(std::string("\"") + c.title + "\""), std::string::npos) << out;
}

const SessionAwayCase kSessionAway[] = {
    { "StripWindow", { "set 1 insertMode 1", "set 1 editInsert 1" }, mem::ChFxInsPostPatch, 0,
        "Kolvarden QB318 Channel Strip 1" },
    { "AmpWindow", { "set 2 insertMode 2", "set 2 effectType 1", "set 2 editInsert 1" }, mem::ChFxInsPrePatch,
        1, "Kolvarden QB318 TK Heritage - CLEAN 2" },
    { "ReverbWindow", { "hwsetup eButton 1" }, -1, 0, "Kolvarden QB318 LUM-Q" },
};
INSTANTIATE_TEST_SUITE_P(ProjectSession, SessionSavedWithoutTheDevice, testing::ValuesIn(kSessionAway),
    [](const testing::TestParamInfo<SessionAwayCase>& info) { return std::string(info.param.name); });

// Project data the device cannot take (damaged, empty, missing, oversize): the user hears
// why, and the device keeps its memory rather than getting the default scene.
struct UnusableData {
    const char* name;
    const char* said;
    void (*fill)(HostProject& project, AttributeStore& section);
};
void PrintTo(const UnusableData& c, std::ostream* os)
{
    *os << c.name;
}

void putInteger(AttributeStore& store, const char* key, int64 value)
{
    HostVariant v;
    v.type = HostVariant::kInteger;
    v.intValue = value;
    store.setVariant(key, &v);
}

void putSection(HostProject& project, AttributeStore& section)
{
    HostVariant object;
    object.type = HostVariant::kObject;
    object.object = static_cast<IProjectAttributes*>(&section);
    project.attributes().setVariant("QB318", &object);
}

const UnusableData kUnusable[] = {
    { "SceneOfNoDevice", "the project's device data was refused",
        [](HostProject& project, AttributeStore& section) {
            const std::string junk = "not a scene of the device";
            section.setBinaryData("MemAPI", junk.data(), uint32(junk.size()));
            putInteger(section, "WindowState-Size", 8);
            putSection(project, section);
        } },
    { "EmptyScene", "the project's device data is empty",
        [](HostProject& project, AttributeStore& section) {
            section.setBinaryData("MemAPI", "", 0);
            putSection(project, section);
        } },
    { "NoScene", "the project's device data is missing",
        [](HostProject& project, AttributeStore& section) {
            putInteger(section, "WindowHWSetupTab", 1);
            putSection(project, section);
        } },
    { "OversizeScene", "the project's device data is too large (16777217 bytes)",
        [](HostProject& project, AttributeStore& section) {
            const std::vector<uint8> big((16u << 20) + 1, 0x5A);
            section.setBinaryData("MemAPI", big.data(), uint32(big.size()));
            putSection(project, section);
        } },
    { "SectionOfAnotherKind", "the project's device data is not a section of attributes",
        [](HostProject& project, AttributeStore&) { putInteger(project.attributes(), "QB318", 318); } },
};

class UnusableProjectData : public Projects, public testing::WithParamInterface<UnusableData> { };

TEST_P(UnusableProjectData, ChangesNothingAndSaysSo)
{
    auto section = make<AttributeStore>(fixture.host().sharedLog());
    auto made = make<HostProject>(fixture.host().sharedLog(), "unusable");
    GetParam().fill(*made, *section);
    const std::string path = dir.file("unusable.qbproject");
    ASSERT_TRUE(made->save(path));

    edit(3, "reverbSend", 99);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 3, 99));
    const std::string before = dumpOf(fixture);
    testing::internal::CaptureStderr();
    HostProject* opened = settling([&] { return fixture.host().openProject("unusable", path); });
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(said.find(std::string(GetParam().said) + "; the device keeps its memory"), std::string::npos)
        << said;
    EXPECT_TRUE(dumpOf(fixture) == before) << "the device keeps its memory";
    EXPECT_EQ(fixture.deviceValue(mem::ChSendFxBusLevel, 3), 99);
}

INSTANTIATE_TEST_SUITE_P(Projects, UnusableProjectData, testing::ValuesIn(kUnusable),
    [](const testing::TestParamInfo<UnusableData>& info) { return std::string(info.param.name); });

} // namespace
