// The model service over the USB driver module of this build, created by class id, with a
// scripted far end on the device socket: what the fake driver shows holds on the real
// module too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceConstants.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/ModelService.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/UsbBulkLink.h"
#include "memapi/device/WorkerThreadRegistry.h"
#include "memapi/device/testsupport/DeviceTestSupport.h"
#include "memapi/device/testsupport/ImageMemory.h"
#include "memapi/device/testsupport/ReceiveRecorder.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"
#include "usbdriver/testsupport/ScriptedDevice.h"

namespace qb::mem {
namespace {

using Bytes = std::vector<uint8_t>;
using qb::test::ScriptedDevice;
using qb::test::TempDir;
using qb::test::waitUntil;
using test::paramMessage;
using test::threadCount;

// Each test decides for itself when the scripted device starts and when the service is created,
// because the order of the two is part of what is tested.
class SocketLink : public qb::test::DriverModuleTest {
protected:
    SocketLink()
        : DriverModuleTest("memdev")
    {
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverModuleTest::SetUp());
        baseThreads = threadCount();
    }
    // Runs even when a test stops at a failed ASSERT, so the service is gone before the memory and
    // observers it points to are destroyed.
    void TearDown() override { destroyService(); }

    void startDevice()
    {
        device = std::make_unique<ScriptedDevice>(socketPath, 48000);
        std::string error;
        ASSERT_TRUE(device->start(error)) << error;
    }
    void createService()
    {
        service = ModelService::create(&memory);
        ASSERT_NE(service, nullptr);
        ASSERT_TRUE(service->link().hasDriver());
        service->addStatusObserver(&observers);
    }
    // May be called twice: a test can destroy the service itself, and TearDown then finds null and
    // does nothing. The observer is removed while the service still exists.
    void destroyService()
    {
        if (!service)
            return;
        service->removeStatusObserver(&observers);
        service->destroy();
        service = nullptr;
    }
    // Reports arrive from other threads, so this waits for the line. It searches everything
    // recorded so far, so a line that occurs twice in a test can be matched by its earlier
    // occurrence.
    bool sawLine(const std::string& line)
    {
        return waitUntil([&] {
            for (const auto& l : observers.lines())
                if (l == line)
                    return true;
            return false;
        });
    }
    // Writes of the device's port connections, joined.
    Bytes written()
    {
        Bytes all;
        for (const auto& w : device->writes())
            all.insert(all.end(), w.bytes.begin(), w.bytes.end());
        return all;
    }

    std::unique_ptr<ScriptedDevice> device;
    test::ImageMemory memory;
    test::ReceiveRecorder observers;
    ModelService* service = nullptr;
    int baseThreads = 0;
};

TEST_F(SocketLink, PresenceIsReportedWhenTheDeviceArrivesAndLeaves)
{
    // The service comes first here, so presence has to arrive as a report and is not merely found
    // at creation.
    createService();
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);
    startDevice();
    ASSERT_TRUE(sawLine("status 2 1"));
    EXPECT_EQ(service->isDeviceConnected(), S_OK) << "before any open";
    device->unplug();
    ASSERT_TRUE(sawLine("status 2 0"));
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);
}

TEST_F(SocketLink, OpenAndAWriteGiveTheMessageOnThePortAndDeviceMessagesComeBack)
{
    startDevice();
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    const ParamCommandData data { 2, 1, -1, 0 };
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    // A parameter change is 19 bytes long. The wait ends at that length, and the exact comparison
    // after it would also catch surplus bytes.
    ASSERT_TRUE(waitUntil([&] { return written().size() >= 19; }));
    EXPECT_EQ(written(), paramMessage(2, 1, -1));

    // Now the opposite direction: the device sends a change, and it must reach the memory as an
    // unforced write without being sent back.
    device->send(paramMessage(10, 0, 99));
    ASSERT_TRUE(waitUntil([&] { return !memory.writes().empty(); }));
    EXPECT_EQ(memory.writes()[0], (test::RecordedSetValue { 10, 0, 99, 0, 0, false }));
}

TEST_F(SocketLink, UnplugKeepsTheOldPortUntilCloseAndASecondOpenTakesTheNewOne)
{
    startDevice();
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    IUsbBulkPort* first = service->link().port();
    // The far end notices the connection in its own time, so its port count is polled.
    ASSERT_TRUE(waitUntil([&] { return device->ports() == 1; }));

    device->unplug();
    ASSERT_TRUE(sawLine("status 2 0"));
    // Unplugging alone releases nothing. The port pointer stays the same until a close or another
    // open.
    EXPECT_EQ(service->link().port(), first);
    EXPECT_TRUE(service->commandThread()->output().hasPort());

    ASSERT_TRUE(device->replug());
    ASSERT_TRUE(sawLine("status 2 1"));
    ASSERT_EQ(service->openDevice(), S_OK) << "releases the first device and port, then takes them again";
    ASSERT_TRUE(waitUntil([&] { return device->ports() == 1; }));
    const ParamCommandData data { 5, 0, 3, 0 };
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    // This write is the first of the test, so its arrival shows that the second open connected the
    // output to the new port.
    ASSERT_TRUE(waitUntil([&] { return written().size() >= 19; }));
    EXPECT_EQ(written(), paramMessage(5, 0, 3));

    EXPECT_EQ(service->closeDevice(), S_OK);
    EXPECT_EQ(service->link().port(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return device->ports() == 0; })) << "the port's connection is closed";
}

// Creating the service succeeds without a device, and only the later calls fail. S_FALSE is a
// success code in COM, so the answer to isDeviceConnected must be compared and not tested with
// SUCCEEDED.
TEST_F(SocketLink, WithoutAFarEndNothingOpensAndNoDeviceIsConnected)
{
    createService();
    EXPECT_EQ(service->openDevice(), E_FAIL);
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);
    int32_t rate = 0;
    EXPECT_EQ(service->getSampleRate(&rate), E_FAIL);
    EXPECT_EQ(service->sendCommand(kCmdVersionRequest, nullptr, 0), E_FAIL);
}

TEST_F(SocketLink, ASampleRateChangeIsReported)
{
    startDevice();
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    int32_t rate = 0;
    ASSERT_EQ(service->getSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 48000);
    device->setRate(96000);
    // Waiting for the report first ensures that the second query comes after the change.
    ASSERT_TRUE(sawLine("status 3 96000"));
    ASSERT_EQ(service->getSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 96000);
}

TEST_F(SocketLink, FinalReleaseLeavesNoThreadBehind)
{
    startDevice();
    // Counted after the device has started, so that any threads of the scripted device belong to
    // the baseline.
    const int withDevice = threadCount();
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    const ParamCommandData data { 5, 0, 9, 0 };
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    // Destroyed right after queuing, perhaps before the command was sent. The last check demands
    // that the queued write still goes out.
    destroyService();
    // The registry must be empty as soon as destroy() returns, while the thread count of the
    // process may take a moment to settle and is polled.
    EXPECT_EQ(WorkerThreadRegistry::count(), 0u);
    EXPECT_TRUE(waitUntil([&] { return threadCount() == withDevice; }))
        << threadCount() << " vs " << withDevice;
    EXPECT_TRUE(waitUntil([&] { return written() == paramMessage(5, 0, 9); })) << "the last write still left";
}

} // namespace
} // namespace qb::mem
