// The device-linked toy modules as a host with the host extension's service loads them: the
// bundle's hardware-linked pair reaches the fake service and memory server, keeps its device
// link across a new channel arrangement, and leaves nothing registered with the device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extension/IOrvanePlugin.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/vst/IAudioProcessor.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;
using qb::test::FakeMemApi;

// The toy's parameter indices and device addresses that these tests touch.
constexpr ParamID kDrive = 7; // address 29, 0..200 on the fake
constexpr int32 kMappedAddresses = 7; // below 163

std::unique_ptr<VstModule> loadToy(const std::string& name)
{
    std::string error;
    auto m = VstModule::load(std::string(QB_TOY_VST3_DIR) + "/" + name + ".vst3", error);
    EXPECT_TRUE(m) << error;
    return m;
}

std::unique_ptr<PlugInstance> instantiate(VstModule& m, std::string& error)
{
    TUID cid;
    if (!findComponentClass(m.factory(), cid)) {
        error = "no component class";
        return nullptr;
    }
    return PlugInstance::create(m.factory(), cid, error);
}

TEST(LinkedModuleTest, ALayoutTwoModuleKeepsItsDeviceLinkAcrossArrangements)
{
    auto m = loadToy("qb_toy_linked_either");
    ASSERT_TRUE(m);
    DeviceLinkHost host;
    std::string error;
    auto plug = instantiate(*m, error);
    ASSERT_TRUE(plug) << error;
    ASSERT_TRUE(plug->initialize(host.context(), error)) << error;
    ASSERT_TRUE(plug->connect(error)) << error;
    plug->setComponentHandler(&host.handler());
    FakeMemApi* device = host.server(0);
    ASSERT_NE(device, nullptr);
    device->AddRef(); // to look at it after the plug-in gave it back
    EXPECT_EQ(device->observerCount(), 2 * kMappedAddresses) << "component and controller";
    EXPECT_EQ(device->meterObserverCount(), 1);

    for (SpeakerArrangement arrangement : { SpeakerArr::kMono, SpeakerArr::kStereo }) {
        SpeakerArrangement in = arrangement, out = arrangement;
        EXPECT_EQ(plug->processor()->setBusArrangements(&in, 1, &out, 1), kResultOk);
    }
    EXPECT_EQ(device->observerCount(), 2 * kMappedAddresses) << "the same storage, still observed";
    EXPECT_EQ(device->meterObserverCount(), 1);
    IOrvanePlugin* plugin = nullptr;
    ASSERT_EQ(
        plug->component()->queryInterface(IOrvanePlugin::iid, reinterpret_cast<void**>(&plugin)), kResultOk);
    EXPECT_EQ(plugin->getEffectTypeId(), 1);
    plugin->release();

    // Both ways still work: a host edit reaches the device, a device change the host.
    device->takeJournal();
    ASSERT_EQ(plug->controller()->setParamNormalized(kDrive, 0.75), kResultOk);
    EXPECT_EQ(device->journalOf("setValue"), (std::vector<std::string> { "setValue 29 0 150 send" }));
    host.handler().clear();
    device->changeFromDevice(29, 0, 20);
    ASSERT_TRUE(device->waitForDeviceThread());
    host.advance(40);
    const std::vector<HandlerEvent> events = host.handler().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].call, HandlerCall::BeginEdit);
    EXPECT_EQ(events[1].call, HandlerCall::PerformEdit);
    EXPECT_EQ(events[1].id, kDrive);
    EXPECT_FLOAT_EQ(float(events[1].value), 0.1f);
    EXPECT_FLOAT_EQ(float(plug->controller()->getParamNormalized(kDrive)), 0.1f);

    plug->shutdown();
    EXPECT_EQ(device->observerCount(), 0) << "no observer stays registered";
    EXPECT_EQ(device->meterObserverCount(), 0);
    EXPECT_EQ(host.service().outstanding(), 0);
    EXPECT_EQ(
        host.service().calls(), (std::vector<std::string> { "create", "register", "release", "unregister" }));
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(FakeMemApi::liveCount(), 0);
}

TEST(LinkedModuleTest, WithoutTheHostExtensionTheComponentRefusesToStart)
{
    auto m = loadToy("qb_toy_linked");
    ASSERT_TRUE(m);
    DeviceLinkHost host({ .withService = false });
    std::string error;
    auto plug = instantiate(*m, error);
    ASSERT_TRUE(plug) << error;
    EXPECT_FALSE(plug->initialize(host.context(), error));
    EXPECT_EQ(error, "initialize answered 1 (component), 0 (controller)");
    plug->shutdown(); // terminates the component a second time
    EXPECT_TRUE(host.service().calls().empty());
}

} // namespace
