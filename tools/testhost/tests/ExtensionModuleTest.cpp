// The test host with a dummy extension module: loading it, creating its classes by "UID",
// starting its service, pumping idle while it adds and removes handlers, and the call log
// of the whole run.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DummyExtension.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/ExtensionHost.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
namespace dummy = qb::test::dummyext;

// Each test gets a host of its own with the dummy module freshly loaded, so object numbers in the
// log and registrations start anew. A failed load ends the test before its body runs.
class ExtensionModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.loadExtension(QB_DUMMY_EXTENSION, error)) << error;
    }
    ExtensionHost host;
};

TEST_F(ExtensionModuleTest, ClassesAreCreatedByTheirUidText)
{
    ASSERT_EQ(host.classes().size(), 2u);
    EXPECT_EQ(host.classes()[0].uid, dummy::kServiceClassText);
    EXPECT_EQ(host.classes()[0].category, "Service");
    EXPECT_EQ(host.classes()[1].uid, dummy::kWorkerClassText);

    ObjectManager& objects = host.objects();
    // Both classes are created twice to tell them apart: the service answers with the same object
    // each time, the worker with a new one.
    FUnknown* service1 = objects.createObject("UID", dummy::kServiceClassText);
    FUnknown* service2 = objects.createObject("UID", dummy::kServiceClassText);
    FUnknown* worker1 = objects.createObject("UID", dummy::kWorkerClassText);
    FUnknown* worker2 = objects.createObject("UID", dummy::kWorkerClassText);
    ASSERT_TRUE(service1 && service2 && worker1 && worker2);
    EXPECT_EQ(service1, service2) << "the module keeps one service object";
    EXPECT_NE(worker1, worker2);
    EXPECT_EQ(objects.createObject("UID", "5D0E61A17C2B4E109A3F0C1100000003"), nullptr);
    EXPECT_EQ(objects.createObject("UID", "5d0e61a17c2b4e109a3f0c1100000001"), nullptr)
        << "the text is matched exactly, as the host writes it";
    // The first argument counts as well: a known class text under "CID" instead of "UID" creates
    // nothing.
    EXPECT_EQ(objects.createObject("CID", dummy::kServiceClassText), nullptr);
    // Each successful creation needs its own release, so the one service object is given back
    // twice. The refused creations must not count, or outstanding() would not come to 0.
    for (FUnknown* o : { service1, service2, worker1, worker2 })
        objects.releaseObject(o);
    EXPECT_EQ(objects.outstanding(), 0);
}

TEST_F(ExtensionModuleTest, ServiceRunsThroughItsLifeAndEveryHostCallIsLogged)
{
    std::string error;
    ASSERT_TRUE(host.startServices(error)) << error;
    ASSERT_EQ(host.serviceCount(), 1u);
    // Four rounds: the service creates its worker in the first, the worker is called in the
    // second, the service removes it in the third, and the fourth calls the service's handler
    // alone.
    host.pumpIdle(4);
    // The result is the handler's answer: both actions reach the handler, as the log shows, but it
    // accepts only "Dummy". The last argument appears in the log as 0 or 1.
    EXPECT_TRUE(host.actions().fire("Devices", "Dummy", false));
    EXPECT_FALSE(host.actions().fire("Devices", "Other", true));
    // The module's dependent hears this as message 100, with the port registry (#10) as the
    // changed object.
    host.ports().announce(IPortRegistry::kAudioDriverChanged);
    // With the answer set to no, the first stop is refused; the log then shows a second stop
    // answered with 1, after which the service unregisters its handlers.
    host.termination().setAnswer(false);
    EXPECT_TRUE(host.stopServices()) << "refused once, then asked again with yes";

    // #1 the service, #2 the object manager ... : labels follow first appearance.
    const std::vector<std::string> expected = {
        "start #1 \"Dummy Extension\"",
        "host.getName",
        "locator.getInterface IZRPXObjectManager -> shared #2",
        // The module's own handle leads the host to its resources.
        "locator.getInterface ITranslationService -> shared #3",
        "translation.loadTable \"Dummy_Strings.xml\" \"Dummy\" qb_dummy_extension.so -> 0",
        "locator.getInterface ISkinService -> shared #4",
        "skin.loadSkin \"dummy.krf\" qb_dummy_extension.so -> 0",
        "locator.getInterface IIdleService -> shared #5",
        "idle.addIdleHandler #6 -> 0",
        "locator.getInterface IActionService -> shared #7",
        "action.registerActionHandler #8 -> 0",
        "locator.getInterface IUpdateHandler -> shared #9",
        "locator.getInterface IPortRegistry -> shared #10",
        "dependencies.addDependent #10 #11 -> 0",
        "ports.registerNotification #12 -> 0",
        // Round 1: the service creates a worker and registers it from inside its onIdle.
        "#6.onIdle",
        "objects.createObject UID 5D0E61A17C2B4E109A3F0C1100000002",
        "objects.createObject -> #13",
        "idle.addIdleHandler #13 -> 0",
        // Round 2: the worker's first call.
        "#6.onIdle",
        "#13.onIdle",
        // Round 3: the service removes and frees the worker before the worker's turn.
        "#6.onIdle",
        "idle.removeIdleHandler #13 -> 0",
        "objects.releaseObject #13",
        "#6.onIdle",
        "#8.onAction \"Devices\" \"Dummy\" 0",
        "#8.onAction \"Devices\" \"Other\" 1",
        "#11.update #10 100",
        "stop #1",
        "locator.getInterface ITerminationCheck -> shared #14",
        "termination.mayTerminate -> 0",
        "stop again #1",
        "locator.getInterface ITerminationCheck -> shared #14",
        "termination.mayTerminate -> 1",
        "ports.unregisterNotification #12 -> 0",
        "dependencies.removeDependent #10 #11 -> 0",
        "action.unregisterActionHandler #8 -> 0",
        "idle.removeIdleHandler #6 -> 0",
    };
    // The whole log is compared, so an additional logged call or a new object seen earlier shifts
    // the lines or the numbers after it.
    EXPECT_EQ(host.log().lines(), expected);
    // Once stopped, the service must have taken back each registration and released the worker it
    // created.
    EXPECT_EQ(host.idle().handlerCount(), 0u);
    EXPECT_EQ(host.actions().handlerCount(), 0u);
    EXPECT_EQ(host.ports().notificationCount(), 0u);
    EXPECT_EQ(host.objects().outstanding(), 0);
}

TEST_F(ExtensionModuleTest, DeviceRegistryMakesModuleDevicesByClassId)
{
    IDeviceRegistry& devices = host.devices();
    // The trailing spaces belong to the name: the lookup below without them finds nothing.
    EXPECT_EQ(devices.addDevice(dummy::kServiceClassId, "Audio Hardware Setup    "), kResultOk);
    EXPECT_EQ(devices.addDevice(dummy::kServiceClassId, "Audio Hardware Setup    "), kResultFalse)
        << "the name is taken";
    static constexpr TUID kUnknown = QB_TUID(0x5D0E61A1, 0x7C2B4E10, 0x9A3F0C11, 0x00000009);
    // The name is free here, so the refusal comes from the class id, which the module does not
    // have.
    EXPECT_EQ(devices.addDevice(kUnknown, "Other"), kResultFalse);
    FUnknown* found = devices.findDevice("Audio Hardware Setup    ");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(devices.findDevice("Audio Hardware Setup"), nullptr) << "names match exactly";
    // Removing ends the registry's entry, but the reference from findDevice is still the test's.
    // It keeps the pointer valid for the second removal, which must fail, and is released only
    // after that.
    EXPECT_EQ(devices.removeDevice(found), kResultOk);
    EXPECT_EQ(devices.removeDevice(found), kResultFalse);
    found->release();
    EXPECT_EQ(host.devices().deviceNames(), std::vector<std::string> { "VST Mixer" })
        << "the host's own stays";
}

TEST(ExtensionModuleLoadTest, BadModulesAreRefusedWithAReason)
{
    qb::test::TempDir dir("extension");
    std::string error;
    EXPECT_EQ(ExtensionModule::load(dir.file("missing.so"), error), nullptr);
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the load reads it.
    std::ofstream(dir.file("junk.so")) << "not a shared object";
    // Cleared so that the message of the first failure cannot satisfy the second check.
    error.clear();
    EXPECT_EQ(ExtensionModule::load(dir.file("junk.so"), error), nullptr);
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;

    // A host whose load failed stays usable: it has no classes, and starting its services succeeds
    // because there are none.
    ExtensionHost host;
    EXPECT_FALSE(host.loadExtension(dir.file("missing.so"), error));
    EXPECT_TRUE(host.classes().empty());
    EXPECT_TRUE(host.startServices(error)) << "no service to start";
}

} // namespace
