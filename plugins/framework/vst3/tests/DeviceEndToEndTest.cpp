// The hardware link against the real memory server over the simulated device: the server
// module (MemAPI_QB318) and the USB driver module registered in the test's own registry and
// created through COM by the fake host extension's service, qb318-devsim as a process of its
// own. The device's memory is read through its control socket, so the plug-in's view and the
// device's are checked against each other.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/com.h"
#include "devsim/testsupport/DeviceServer.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "framework/OVuBuffer.h"
#include "memapi/IQBMemAPI.h"
#include "support/LinkedFixture.h"
#include "testhost/MemoryStream.h"
#include "testhost/ProcessData.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::test;

constexpr int kSlowMs = 15000; // several processes share a loaded machine

// SetUp works from the outside in: the base class's preparation, the registered memory server, the
// running device process and last the plug-in, which asks for its server object while it
// initializes. TearDown goes the other way.
class LinkEndToEnd : public qb::test::DriverModuleTest {
protected:
    LinkEndToEnd()
        : DriverModuleTest("hwlink-e2e")
    {
    }
    void SetUp() override
    {
        // A fatal assertion in a called function leaves only that function. The wrapper ends SetUp
        // here as well, so no process is started on half-made preparations.
        ASSERT_NO_FATAL_FAILURE(DriverModuleTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(registerMemoryServer());
        std::string error;
        device = std::make_unique<DevsimProcess>(
            socketPath, std::vector<std::string> { "--meter-interval", "20" });
        ASSERT_TRUE(device->start(error)) << error;

        LinkedOptions options;
        // The device answers from a process of its own, in real time, so the host's clock has to
        // run by itself here instead of being advanced by the test.
        options.host.manualClock = false;
        // The factory has to be in place before the component initializes, because that is when
        // the service is asked for its object. Setting it on the finished fixture would come too
        // late.
        options.prepare = [](qb::test::DeviceLinkHost& host) {
            host.service().setServerFactory([] { return openDeviceServer(kSlowMs); });
        };
        plug = std::make_unique<LinkedFixture>(options);
        ASSERT_EQ(plug->componentInit, kResultOk);
        ASSERT_NE(plug->storage()->getDevice(), nullptr) << "the service made no server object";
    }

    void TearDown() override
    {
        // The plug-in goes first, so that it lets go of its server object while the device process
        // is still there to talk to.
        plug.reset();
        // SetUp may have stopped at an assertion before the process object was made, and TearDown
        // runs even then.
        if (device) {
            std::string error;
            EXPECT_TRUE(device->stop(error)) << error;
        }
    }

    std::optional<int32_t> deviceValue(int address, int unit) { return device->value(address, unit); }

    // Asks the device itself, not the plug-in's storage, until unit 0 holds the value or the time
    // is up. An empty answer compares unequal to every number, so a failed read just means another
    // try.
    bool deviceHolds(int address, int32_t value)
    {
        return waitUntil([&] { return deviceValue(address, 0) == value; }, kSlowMs);
    }

    std::unique_ptr<DevsimProcess> device;
    std::unique_ptr<LinkedFixture> plug;
};

TEST_F(LinkEndToEnd, HostEditsReachTheDeviceAndDeviceChangesReachTheHost)
{
    auto handler = qb::testhost::make<ThreadNotingHandler>();
    plug->controller->setComponentHandler(handler.get());
    // Address 29 runs from 0 to 200, so 0.75 must arrive as 0.75 * 200 = 150.
    ASSERT_EQ(plug->controller->setParamNormalized(kLinkedDrive, 0.75), kResultOk);
    EXPECT_TRUE(deviceHolds(29, 150)) << "the host's edit reached the device";
    EXPECT_TRUE(handler->events().empty());

    std::string error;
    // The order is address, unit, value. The 40 has to come back to the host as 40 / 200 = 0.2.
    ASSERT_TRUE(device->control("set 29 0 40", error)) << error;
    // One device change makes two handler calls, the begin and the perform. Waiting for both keeps
    // the indexing below within the list.
    plug->host.pump(kSlowMs, [&] { return handler->events().size() >= 2; });
    ASSERT_GE(handler->events().size(), 2u) << "the device's change did not reach the host";
    const auto events = handler->events();
    EXPECT_EQ(events[0].call, qb::testhost::HandlerCall::BeginEdit);
    EXPECT_EQ(events[1].call, qb::testhost::HandlerCall::PerformEdit);
    EXPECT_EQ(events[1].id, kLinkedDrive);
    EXPECT_FLOAT_EQ(float(events[1].value), 0.2f);
    EXPECT_EQ(plug->plainOf(kLinkedDrive), 40);
    for (std::thread::id thread : handler->threads())
        EXPECT_EQ(thread, std::this_thread::get_id()) << "only on the main thread";
    EXPECT_EQ(deviceValue(29, 0), 40) << "nothing was written back";
}

TEST_F(LinkEndToEnd, TheEditorStartsTheMetersAndTheyReachTheController)
{
    FakeEditorScope editors;
    IPlugView* view = plug->controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ProcessSetup setup { kRealtime, kSample32, 512, 44100.0 };
    ASSERT_EQ(plug->component->setupProcessing(setup), kResultOk);
    auto out = qb::testhost::make<qb::testhost::ParameterChanges>();
    ProcessData data {};
    data.numSamples = 512;
    data.outputParameterChanges = out.get();
    int32 offset = 0;
    // Blocks run until the device's meters have come through for both mapped meters.
    const bool reported = waitUntil(
        [&] {
            // Each block starts with an empty list, so when the wait ends, out holds exactly the
            // points that were forwarded last. The comparison with the controller's meter buffer
            // below depends on this.
            out->clear();
            plug->component->process(data);
            qb::test::forwardOutputChanges(*out, plug->controller);
            if (out->getParameterCount() < 2)
                return false;
            ParamValue value = 0;
            out->getParameterData(0)->getPoint(0, offset, value);
            return true;
        },
        kSlowMs);
    ASSERT_TRUE(reported) << "no meters from the device";
    // The offset follows from the setup above: 44100 / 20 = 2205, plus the block's 512, is 2717,
    // taken negative.
    EXPECT_EQ(offset, -2717);
    for (int32 q = 0; q < out->getParameterCount(); ++q) {
        IParamValueQueue* queue = out->getParameterData(q);
        // Starting at -1 makes a failed getPoint show up as a value below the range.
        ParamValue value = -1;
        queue->getPoint(0, offset, value);
        const int32 meter = int32(queue->getParameterId() - kMeterParamIdBase);
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 1.0);
        EXPECT_FLOAT_EQ(plug->controller->getMeterBuffer()->getValue(meter), float(value));
    }
    ViewStandIn::of(view)->release();
}

TEST_F(LinkEndToEnd, RestoringAStateRewritesTheDevice)
{
    auto saved = qb::testhost::make<qb::testhost::MemoryStream>();
    ASSERT_EQ(plug->component->getState(saved.get()), kResultOk);
    std::vector<uint8> bytes = saved->bytes();
    // The drive at a quarter: 50 of the device's 0..200.
    const uint8 quarter[4] = { 0x3E, 0x80, 0x00, 0x00 };
    // The chunk is four header bytes, then one big-endian 32-bit float for each parameter in index
    // order. 0x3E800000 is 0.25, and the drive's place is found from its index.
    std::copy(quarter, quarter + 4, bytes.begin() + 4 + 4 * kLinkedDrive);
    auto chunk = qb::testhost::make<qb::testhost::MemoryStream>(bytes);
    ASSERT_EQ(plug->component->setState(chunk.get()), kResultOk);
    EXPECT_TRUE(deviceHolds(29, 50));
    // The controller needs no stream: it works on the storage that setState has just filled, so
    // null is accepted.
    EXPECT_EQ(plug->controller->setComponentState(nullptr), kResultOk);
    EXPECT_FLOAT_EQ(float(plug->controller->getParamNormalized(kLinkedDrive)), 0.25f);
}

} // namespace
