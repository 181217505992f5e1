// The device memory and the extension's windows kept with the host's projects, against the
// real memory server over the simulated device: saved, closed and reopened by another host
// process, switched between, saved without the device, and read back damaged.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "extension/IProjectAttributes.h"
#include "memapi/model/ParamAddress.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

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

    int status = -1;
    const std::string out
        = qb::test::runProgram({ std::getenv("QB318_TESTHOST"), "extension", ExtensionFixture::modulePath(),
                                   "--idle-ms", "3000", "--project", path },
            status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("project " + path + ": opened"), std::string::npos) << out;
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
    settling([&] { return fixture.host().newProject("B"); });
    EXPECT_TRUE(fixture.deviceHolds(mem::ChPhaseOnf, 2, 0)) << "the default scene";
    EXPECT_EQ(fixture.deviceValue(mem::ChPairOnf, 2), 1) << "with the pairing the device had";
    EXPECT_EQ(fixture.deviceValue(mem::ChPairOnf, 3), 1);
}

TEST_F(Projects, SavedWithoutTheDeviceTheOldSectionStays)
{
    HostProject* project = settling([&] { return fixture.host().newProject("A"); });
    const std::string path = dir.file("A.qbproject");
    ASSERT_TRUE(fixture.host().saveProject(project, path));
    const std::string first = fileOf(path);
    ASSERT_NE(first.find("MemAPI"), std::string::npos);

    ASSERT_TRUE(fixture.control("unplug"));
    ASSERT_TRUE(fixture.pumpUntil([&] { return fixture.input(0)->getPaneController() == nullptr; }));
    ASSERT_TRUE(fixture.host().saveProject(project, path));
    EXPECT_EQ(fileOf(path), first) << "nothing written without the device";
}

TEST_F(Projects, DamagedProjectDataChangesNothingAndSaysSo)
{
    // A project whose section holds no scene of the device.
    auto section = make<AttributeStore>(fixture.host().sharedLog());
    const std::string junk = "not a scene of the device";
    section->setBinaryData("MemAPI", junk.data(), uint32(junk.size()));
    HostVariant size;
    size.type = HostVariant::kInteger;
    size.intValue = 8;
    section->setVariant("WindowState-Size", &size);
    auto project = make<HostProject>(fixture.host().sharedLog(), "damaged");
    HostVariant object;
    object.type = HostVariant::kObject;
    object.object = static_cast<IProjectAttributes*>(section.get());
    project->attributes().setVariant("QB318", &object);
    const std::string path = dir.file("damaged.qbproject");
    ASSERT_TRUE(project->save(path));

    edit(3, "reverbSend", 99);
    ASSERT_TRUE(fixture.deviceHolds(mem::ChSendFxBusLevel, 3, 99));
    const std::string before = dumpOf(fixture);
    testing::internal::CaptureStderr();
    HostProject* opened = settling([&] { return fixture.host().openProject("damaged", path); });
    ASSERT_NE(opened, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the project's device data was refused"), std::string::npos) << said;
    EXPECT_EQ(dumpOf(fixture), before) << "the device keeps its memory";
    EXPECT_EQ(fixture.deviceValue(mem::ChSendFxBusLevel, 3), 99);
}

} // namespace
