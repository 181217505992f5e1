// The model service on the fake driver with its real threads: presence and rate reports,
// opening and closing the device, commands, the fan-out to the clients' observers, and the
// final release.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "RefusedThreadStarts.h"
#include "com/ErrorReason.h"
#include "device/DeviceConstants.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/ModelService.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/UsbBulkLink.h"
#include "memapi/device/WorkerThreadRegistry.h"
#include "memapi/device/testsupport/DeviceTestSupport.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"
#include "memapi/device/testsupport/ImageMemory.h"
#include "memapi/device/testsupport/ReceiveRecorder.h"
#include "memapi/testsupport/StubObservers.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"

namespace qb::mem {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using test::FakeDriverRegistration;
using test::FakeDriverThread;
using test::FakeUsbBulk;
using test::FakeUsbDev;
using test::FakeUsbPort;
using test::paramMessage;
using test::waitUntil;

// A device on the fake driver, its ports counted by reference.
struct FakeDevice {
    // The defaults give a device that the service can open: the matching product id and one port.
    // With `ports` at 0 it still matches by id but has nothing to open.
    explicit FakeDevice(uint16_t product = qb::device::kUsbProductId, int ports = 1)
        : product(product)
    {
        for (int i = 0; i < ports; ++i)
            this->ports.push_back(FakeUsbPort::create());
        dev = FakeUsbDev::create(this->ports);
    }
    // Gives back just the references taken by create(). What the driver's list or the service
    // holds is counted separately, so a device may be destroyed before the fixture is torn down.
    ~FakeDevice()
    {
        dev->Release();
        for (FakeUsbPort* p : ports)
            p->Release();
    }
    // Throws std::out_of_range on a device built with no ports, so tests ask it only of devices
    // that have one.
    FakeUsbPort* port() const { return ports.at(0); }

    uint16_t product;
    std::vector<FakeUsbPort*> ports;
    FakeUsbDev* dev;
};

// Each test plugs fake devices into `driver`, creates the service over `memory` as its owner, and
// reads what clients would hear from `observers`. Plugging and creating are separate steps because
// several tests depend on which comes first.
class ModelServiceTest : public ::testing::Test {
protected:
    ModelServiceTest()
    {
        driver = FakeUsbBulk::create();
        registration = std::make_unique<FakeDriverRegistration>(driver);
        // Taken after the driver is registered and before a service exists, so every later thread
        // count is compared with a number that holds none of the service's threads.
        baseThreads = WorkerThreadRegistry::count();
    }
    ~ModelServiceTest() override
    {
        // The service goes first, while its driver is still registered and alive; the fixture's
        // own driver reference is given back last.
        destroyService();
        registration.reset();
        driver->Release();
    }

    // Changes the driver's list without announcing it. A test that expects a presence report must
    // call raiseDevicesChanged() afterwards; openDevice() finds the device without that.
    void plug(const FakeDevice& d) { driver->addDevice(qb::device::kUsbVendorId, d.product, d.dev); }

    void createService()
    {
        service = ModelService::create(&memory);
        ASSERT_NE(service, nullptr);
        // One recorder serves both observer lists, so status and meter lines land in a single
        // sequence that waitForLines() counts.
        service->addStatusObserver(&observers);
        service->addMeterObserver(&observers);
    }
    void destroyService()
    {
        // Makes a second call harmless: some tests destroy the service themselves, and the
        // fixture's destructor calls this again.
        if (!service)
            return;
        service->removeStatusObserver(&observers);
        service->removeMeterObserver(&observers);
        service->destroy();
        service = nullptr;
    }
    // Counts all lines since the test began, not new ones: after one report has arrived, the next
    // is awaited with 2.
    bool waitForLines(size_t n)
    {
        return waitUntil([&] { return observers.count() >= n; });
    }

    test::ImageMemory memory;
    test::ReceiveRecorder observers;
    FakeUsbBulk* driver;
    std::unique_ptr<FakeDriverRegistration> registration;
    size_t baseThreads = 0;
    ModelService* service = nullptr;
};

TEST_F(ModelServiceTest, PresenceIsReportedFromTheDriversThreadOpenOrNot)
{
    FakeDevice device;
    createService();
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);

    plug(device);
    driver->raiseDevicesChanged();
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(service->isDeviceConnected(), S_OK) << "asked each time, before any open";

    driver->removeDevices();
    driver->raiseDevicesChanged();
    ASSERT_TRUE(waitForLines(2));
    // A presence line is "status 2" followed by 1 for present or 0 for absent. The exact
    // comparison also shows that each raised change gave one report.
    EXPECT_EQ(observers.lines(), (std::vector<std::string> { "status 2 1", "status 2 0" }));
    for (auto id : observers.threads())
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);
}

TEST_F(ModelServiceTest, OpenAndAWriteGiveTheMessageOnThePort)
{
    FakeDevice device;
    plug(device);
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    // The receive thread has run since the service was created, so this open adds the other three.
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads + 4) << "receive, command, output, completion";

    const ParamCommandData data { 2, 1, -1, 0 };
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    // The command is queued and written by another thread, so the port must be waited on before
    // its bytes are read.
    ASSERT_TRUE(device.port()->waitForWrites(1, 5s));
    const Bytes written = device.port()->writtenBytes();
    EXPECT_EQ(written.size(), 19u);
    EXPECT_EQ(written, paramMessage(2, 1, -1));
}

TEST_F(ModelServiceTest, UnplugReportsAbsenceAndKeepsThePortUntilClose)
{
    FakeDevice device;
    plug(device);
    createService();
    // Read before the open, so it holds no reference of the link's and can be compared directly
    // with the count after closing.
    const uint32_t portRefs = device.port()->liveReferences();
    ASSERT_EQ(service->openDevice(), S_OK);

    driver->removeDevices();
    driver->raiseDevicesChanged();
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(observers.lines()[0], "status 2 0");
    // An unplug only sends the report. The link, its receive observer and the output all keep the
    // port, and it is closeDevice() that lets go of them.
    EXPECT_EQ(service->link().port(), device.port());
    EXPECT_NE(device.port()->receiveObserver(), nullptr);
    ASSERT_TRUE(service->commandThread()->output().hasPort());

    EXPECT_EQ(service->closeDevice(), S_OK);
    EXPECT_EQ(service->link().port(), nullptr);
    EXPECT_EQ(device.port()->receiveObserver(), nullptr);
    EXPECT_EQ(device.port()->writeObserver(), nullptr);
    EXPECT_FALSE(service->commandThread()->output().hasPort());
    EXPECT_EQ(device.port()->liveReferences(), portRefs) << "every reference given back";
    int32_t rate = 0;
    EXPECT_EQ(service->getSampleRate(&rate), E_FAIL) << "closed";
}

TEST_F(ModelServiceTest, ASecondOpenReleasesTheFirstDeviceAndPort)
{
    FakeDevice first, second;
    plug(first);
    createService();
    const uint32_t firstPortRefs = first.port()->liveReferences();
    // Read while the device is still plugged in, so this baseline includes the reference that
    // removeDevices() gives back below. That is why the later check expects one less; a higher
    // count would mean the service had kept the first device.
    const uint32_t firstDevRefs = first.dev->liveReferences();
    ASSERT_EQ(service->openDevice(), S_OK);

    // The devices are swapped with neither a closeDevice() nor a raised change, so the second open
    // has to detach from the first device by itself.
    driver->removeDevices();
    plug(second);
    ASSERT_EQ(service->openDevice(), S_OK);
    EXPECT_EQ(service->link().port(), second.port());
    EXPECT_EQ(first.port()->receiveObserver(), nullptr);
    EXPECT_EQ(first.port()->writeObserver(), nullptr);
    EXPECT_EQ(first.dev->observer(), nullptr);
    EXPECT_EQ(first.port()->liveReferences(), firstPortRefs);
    EXPECT_EQ(first.dev->liveReferences(), firstDevRefs - 1) << "only the driver's list still holds it";

    const ParamCommandData data { 5, 0, 3, 0 };
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    ASSERT_TRUE(second.port()->waitForWrites(1, 5s));
    // Checked after the write has shown up on the second port, so a zero here means the command
    // went to the new device and not to both.
    EXPECT_EQ(first.port()->writeCount(), 0u);
}

TEST_F(ModelServiceTest, TheFirstMatchingDeviceWithAPortIsTakenAndTheSearchStops)
{
    // The plugging order below is the search order under test: wrong product, right product
    // without a port, the one to take, then an equally good one that must stay untouched.
    FakeDevice otherProduct(qb::device::kUsbProductId + 1), noPort(qb::device::kUsbProductId, 0), wanted,
        later;
    plug(otherProduct);
    plug(noPort);
    plug(wanted);
    plug(later);
    createService();
    // Both baselines are read after plugging and before the open, so any difference later comes
    // from the search itself.
    const uint32_t noPortRefs = noPort.dev->liveReferences();
    const uint32_t laterRefs = later.dev->liveReferences();
    ASSERT_EQ(service->openDevice(), S_OK);
    EXPECT_EQ(service->link().port(), wanted.port());
    EXPECT_EQ(noPort.dev->liveReferences(), noPortRefs) << "a device without a port is released again";
    EXPECT_EQ(later.dev->liveReferences(), laterRefs) << "never taken";
    EXPECT_EQ(later.port()->receiveObserver(), nullptr);
    EXPECT_EQ(otherProduct.port()->receiveObserver(), nullptr);
}

TEST_F(ModelServiceTest, AnotherProductIsNotTheDevice)
{
    // plug() uses the same vendor id for every device, so the product id alone sets this one
    // apart.
    FakeDevice other(qb::device::kUsbProductId + 1);
    plug(other);
    createService();
    driver->raiseDevicesChanged();
    ASSERT_TRUE(waitForLines(1));
    // A raised change is reported even when no matching device is there; the foreign device counts
    // as absence.
    EXPECT_EQ(observers.lines()[0], "status 2 0");
    EXPECT_EQ(service->openDevice(), E_FAIL);
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);
}

TEST_F(ModelServiceTest, ASampleRateChangeIsReportedAndRead)
{
    FakeDevice device;
    plug(device);
    createService();
    int32_t rate = 0;
    EXPECT_EQ(service->getSampleRate(&rate), E_FAIL) << "closed";
    // The null pointer is answered before the closed state is: the device is still closed here,
    // yet the result is E_POINTER and not E_FAIL.
    EXPECT_EQ(service->getSampleRate(nullptr), E_POINTER);
    ASSERT_EQ(service->openDevice(), S_OK);
    ASSERT_EQ(service->getSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 48000);

    device.dev->changeSampleRate(96000);
    ASSERT_TRUE(waitForLines(1));
    // A rate line is "status 3" followed by the new rate in Hz. It is the first line recorded, so
    // opening the device sent no report of its own.
    EXPECT_EQ(observers.lines()[0], "status 3 96000");
    EXPECT_NE(observers.threads()[0], std::this_thread::get_id());
    ASSERT_EQ(service->getSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 96000);
}

TEST_F(ModelServiceTest, CommandsNeedAnOpenedDevice)
{
    FakeDevice device;
    plug(device);
    createService();
    const ParamCommandData data { 5, 0, 1, 0 };
    // Every way of sending is tried before the open: queued, direct, the meter commands and the
    // immediate write. None may succeed or start a command thread.
    EXPECT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), E_FAIL);
    EXPECT_EQ(service->sendCommand(kCmdVersionRequest, nullptr, 0), E_FAIL);
    EXPECT_EQ(service->sendCommand(kCmdStatusCommand, nullptr, 1), E_FAIL);
    EXPECT_EQ(service->startMeters(), E_FAIL);
    EXPECT_EQ(service->stopMeters(), E_FAIL);
    EXPECT_FALSE(service->writeImmediate(data));
    EXPECT_EQ(service->commandThread(), nullptr);
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads + 1) << "only the receive thread";

    ASSERT_EQ(service->openDevice(), S_OK);
    // Command 13 goes out at once, as a blocking write carrying its value byte.
    ASSERT_EQ(service->sendCommand(kCmdStatusCommand, nullptr, 1), S_OK);
    // No wait is needed: the blocking write has finished by the time sendCommand() returns.
    const Bytes sync = device.port()->writtenBytes(kUsbWriteSync);
    EXPECT_EQ(sync,
        (Bytes { 0xF0, qb::device::kSysExManufacturerId, 0x10, qb::device::kSysExModelId1,
            qb::device::kSysExModelId2, 0x03, 0x09, 0x01, 0x01, 0xF7 }));
    EXPECT_EQ(service->stopMeters(), S_OK);
    EXPECT_TRUE(service->writeImmediate(data));
    // stopMeters() adds another 10-byte message and writeImmediate() a 19-byte parameter message,
    // both as blocking writes: 10 + 10 + 19 = 39 bytes in all.
    EXPECT_EQ(device.port()->writtenBytes(kUsbWriteSync).size(), sync.size() + 10 + 19);

    EXPECT_EQ(memory.clearModifiedCalls(), 0);
    ASSERT_EQ(service->sendCommand(kCmdStore, nullptr, 0), S_OK);
    EXPECT_EQ(memory.clearModifiedCalls(), 1) << "an accepted store clears the modified flag";
    // kCmdCount is refused as a command, and the refusal must leave the modified flag alone, so
    // the call count stays at 1.
    EXPECT_EQ(service->sendCommand(kCmdCount, nullptr, 0), E_FAIL);
    EXPECT_EQ(memory.clearModifiedCalls(), 1);
}

TEST_F(ModelServiceTest, WithoutADriverNothingOpensAndNoDeviceIsConnected)
{
    // Removes the fixture's registration before the service is created; the driver object itself
    // lives on until the fixture releases it.
    registration.reset();
    qb::test::TempDir dir("noreg-");
    ASSERT_FALSE(dir.path().empty());
    qb::test::ScopedEnv env("QB318_REGISTRY_DIR", dir.path()); // no driver is registered there
    createService();
    EXPECT_FALSE(service->link().hasDriver());
    // Throws away any reason left over from creating the service, so the check below sees just
    // what the open leaves behind.
    CoTakeErrorReason();
    EXPECT_EQ(service->openDevice(), E_FAIL);
    EXPECT_EQ(CoTakeErrorReason(), "") << "no device is found; nothing else failed";
    EXPECT_EQ(service->isDeviceConnected(), S_FALSE);
    int32_t rate = 0;
    EXPECT_EQ(service->getSampleRate(&rate), E_FAIL);
    // Closing a device that was never opened counts as success.
    EXPECT_EQ(service->closeDevice(), S_OK);
    destroyService();
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads);
}

// A device link that is not whole, a thread of it refused by the system (the user's process
// limit): the open fails and says which thread and why, attaches nothing and leaves none of the
// threads it started running; the next open, with threads to be had, opens the device, which
// then hears and is reached.
struct LinkThreadRow {
    const char* name;
    bool atCreation; // refused from the service's creation on: the receive thread
    int allowed; // starts of the open that go ahead before the one refused
    const char* thread;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const LinkThreadRow& row, std::ostream* out)
{
    *out << row.name;
}

class LinkThreadRefused : public ModelServiceTest, public ::testing::WithParamInterface<LinkThreadRow> { };

TEST_P(LinkThreadRefused, OpenFailsWithWhyAndTheNextOpenWorks)
{
    const LinkThreadRow& row = GetParam();
    FakeDevice device;
    plug(device);
    const uint32_t devRefs = device.dev->liveReferences();
    const uint32_t portRefs = device.port()->liveReferences();
    // Optional, so the refusal can begin before or after the service is created and can be ended
    // before the second open.
    std::optional<test::RefusedThreadStarts> refused;
    // The service is still created without its receive thread; the failure comes out at the first
    // open, whose reason names that thread.
    if (row.atCreation)
        refused.emplace(0);
    createService();
    if (!row.atCreation)
        refused.emplace(row.allowed);
    CoTakeErrorReason();
    EXPECT_EQ(service->openDevice(), E_FAIL);
    EXPECT_EQ(CoTakeErrorReason(),
        "no thread could be started for " + std::string(row.thread) + " (Resource temporarily unavailable)");
    refused.reset();
    EXPECT_EQ(service->commandThread(), nullptr);
    // Where the receive thread was refused at creation nothing is left running. In the other rows
    // it started with the service and outlives the failed open.
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads + (row.atCreation ? 0 : 1)) << "the receive thread";
    // Lets the driver's thread finish its outstanding work, so that the observers and reference
    // counts below are settled when read.
    FakeDriverThread::instance().drain();
    EXPECT_EQ(device.port()->receiveObserver(), nullptr) << "nothing attached";
    EXPECT_EQ(device.dev->observer(), nullptr);
    EXPECT_EQ(device.dev->liveReferences(), devRefs);
    EXPECT_EQ(device.port()->liveReferences(), portRefs);
    const ParamCommandData data { 2, 1, -1, 0 };
    EXPECT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), E_FAIL);

    ASSERT_EQ(service->openDevice(), S_OK);
    // The same total holds for every row: where the receive thread was missing, this open starts
    // it along with the other three.
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads + 4);
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    ASSERT_TRUE(device.port()->waitForWrites(1, 5s));
    EXPECT_EQ(device.port()->writtenBytes(), paramMessage(2, 1, -1));
    // Checks the way in as well as the way out: the message must pass through the receive thread
    // to the owner as parameter 5, index 0, value 7.
    device.port()->injectReceived(paramMessage(5, 0, 7));
    ASSERT_TRUE(waitUntil([&] { return memory.writes().size() == 1; }));
    EXPECT_EQ(memory.writes()[0], (test::RecordedSetValue { 5, 0, 7, 0, 0, false }));
}

// The `allowed` numbers follow the order in which an open starts its threads: write completion
// first (0 go ahead), then output (1), then command (2). Changing that order means changing these
// rows.
INSTANTIATE_TEST_SUITE_P(Threads, LinkThreadRefused,
    ::testing::Values(LinkThreadRow { "Receive", true, 0, "the device link's receive thread" },
        LinkThreadRow { "WriteCompletion", false, 0, "the device link's write-completion thread" },
        LinkThreadRow { "Output", false, 1, "the device link's output thread" },
        LinkThreadRow { "Command", false, 2, "the device link's command thread" }),
    [](const ::testing::TestParamInfo<LinkThreadRow>& info) { return std::string(info.param.name); });

// A driver that is registered but cannot be made says why (no thread for it, say): the open
// fails with that, where a driver that is not there at all only finds no device.
TEST_F(ModelServiceTest, ADriverThatCannotBeMadeFailsTheOpenWithItsReason)
{
    registration = std::make_unique<FakeDriverRegistration>(
        "no thread could be started for the USB driver's I/O thread (Resource temporarily unavailable)");
    createService();
    EXPECT_FALSE(service->link().hasDriver());
    CoTakeErrorReason();
    EXPECT_EQ(service->openDevice(), E_FAIL);
    EXPECT_EQ(CoTakeErrorReason(),
        "no thread could be started for the USB driver's I/O thread (Resource temporarily unavailable)");
    EXPECT_EQ(service->openDevice(), E_FAIL) << "not made again";
    // The reason was already taken above, so the second open must supply it again from what the
    // link remembers.
    EXPECT_EQ(CoTakeErrorReason(),
        "no thread could be started for the USB driver's I/O thread (Resource temporarily unavailable)");
    EXPECT_EQ(service->commandThread(), nullptr);
    destroyService();
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads);
}

TEST_F(ModelServiceTest, DeviceMessagesReachTheOwnerAndTheObserversOnTheReceiveThread)
{
    FakeDevice device;
    plug(device);
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    // The two messages go different ways: the parameter change to the owner, the meter message to
    // the observers. Neither arrival implies the other, so both are awaited.
    device.port()->injectReceived(paramMessage(5, 0, 7));
    device.port()->injectReceived({ 0xF0, qb::device::kSysExManufacturerId, 0x10, qb::device::kSysExModelId1,
        qb::device::kSysExModelId2, 0x02, 0x02, 0x00, 0x00, 0x09, 0xF7 });
    ASSERT_TRUE(waitForLines(1));
    ASSERT_TRUE(waitUntil([&] { return memory.writes().size() == 1; }));
    EXPECT_EQ(memory.writes()[0], (test::RecordedSetValue { 5, 0, 7, 0, 0, false })) << "never sent back";
    EXPECT_EQ(observers.lines()[0], "meters 9");
    EXPECT_NE(observers.threads()[0], std::this_thread::get_id());
    EXPECT_EQ(device.port()->writeCount(), 0u);
}

// What the command path frames as a scene dump, fed back from the port, loads the same blob.
TEST_F(ModelServiceTest, AQueuedSceneDumpComesBackThroughTheParserUnchanged)
{
    FakeDevice device;
    plug(device);
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    Bytes blob(700);
    // 37 is odd, so the bytes run through all 256 values before repeating: 11, 48, 85, 122, 159
    // and so on. Values above 127 cannot stand as they are inside a SysEx message, so the encoding
    // is exercised too.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = uint8_t(i * 37 + 11);
    ASSERT_EQ(service->queueCommand(kCmdSceneBlob, blob.data(), int32_t(blob.size()), false), S_OK);
    ASSERT_TRUE(device.port()->waitForWrites(1, 5s));
    device.port()->injectReceived(device.port()->writtenBytes());
    ASSERT_TRUE(waitUntil([&] { return memory.loads().size() == 1; }));
    const auto load = memory.loads()[0];
    EXPECT_TRUE(load.scene);
    EXPECT_EQ(load.sendMode, 0u);
    // Compares just the first 700 bytes, the length that was sent; the loaded blob may be longer.
    EXPECT_EQ(Bytes(load.blob.begin(), load.blob.begin() + long(blob.size())), blob);
}

// Counts its calls; with `removeSelf` it removes itself on the first one.
class CountingMeterObserver final : public qb::test::StubUnknown<IMeterObserver> {
public:
    HRESULT onMeterValues(const int32_t*, uint32_t) override
    {
        ++calls;
        if (removeFrom) {
            // Calls back into the service from inside its own walk over the observers, so removal
            // must work on the thread that is doing the walking.
            removeFrom->removeMeterObserver(this);
            removeFrom = nullptr;
        }
        return S_OK;
    }
    // Atomic because the receive thread counts while the test's thread polls.
    std::atomic<int> calls { 0 };
    IModelService* removeFrom = nullptr;
};

TEST_F(ModelServiceTest, FanOutCallsEachRegistrationAndRemovesEveryOne)
{
    FakeDevice device;
    plug(device);
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    CountingMeterObserver twice, selfRemoving;
    // With the fixture's recorder there are five registrations. In the first walk `twice` is
    // called for both of its own, while `selfRemoving` is called once, because that call removes
    // both of its entries.
    service->addMeterObserver(&twice);
    service->addMeterObserver(&selfRemoving);
    service->addMeterObserver(&twice);
    service->addMeterObserver(&selfRemoving);
    // Set before the message is injected, since the receive thread reads and clears it from then
    // on.
    selfRemoving.removeFrom = service;
    const Bytes meters = { 0xF0, qb::device::kSysExManufacturerId, 0x10, qb::device::kSysExModelId1,
        qb::device::kSysExModelId2, 0x02, 0x02, 0x00, 0x00, 0x01, 0xF7 };
    device.port()->injectReceived(meters);
    // Uses >= for the self-removing observer so that a wrong second call shows up in the exact
    // check below and not as a timeout here.
    ASSERT_TRUE(waitUntil([&] { return twice.calls == 2 && selfRemoving.calls >= 1; }));
    // Removal takes the service's lock, which the walk holds: past this line the walk is over.
    service->removeMeterObserver(&twice);
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(selfRemoving.calls, 1) << "its second registration was removed during the walk";

    device.port()->injectReceived(meters);
    ASSERT_TRUE(waitForLines(2));
    service->removeMeterObserver(&selfRemoving); // the second walk is over too
    // Still 2 after another message: the single removal above took out both registrations.
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(selfRemoving.calls, 1);
}

TEST_F(ModelServiceTest, InterfacesAndReferencesBelongToTheOwner)
{
    // The service is an inner object of `memory`: innerQueryInterface() answers for the service's
    // own interfaces, while QueryInterface() and the reference calls on its interfaces go to the
    // owner.
    createService();
    void* out = nullptr;
    ASSERT_EQ(service->innerQueryInterface(IID_IModelService, &out), S_OK);
    EXPECT_EQ(out, static_cast<IModelService*>(service));
    EXPECT_EQ(memory.references(), 1) << "counted on the owner";
    static_cast<IModelService*>(out)->Release();
    EXPECT_EQ(memory.references(), 0);
    EXPECT_EQ(service->innerQueryInterface(IID_IQBMemAPI, &out), E_NOINTERFACE);
    // `out` still held the pointer from the first query, so this shows that a failed query clears
    // it.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(service->QueryInterface(IID_IQBMemAPI, &out), S_OK) << "the forwarding one reaches the owner";
    EXPECT_EQ(out, static_cast<IQBMemAPI*>(&memory));
    // Gives back the reference that the successful QueryInterface() took on the owner.
    memory.Release();
}

// Status observer that records whether the service counted its thread as its own.
class ThreadCheckingObserver final : public test::StubUnknown<IStatusObserver, IMeterObserver> {
public:
    HRESULT onStatusChanged(uint32_t, const void*, int32_t) override
    {
        // The flag is stored before the count goes up, so a test that has seen the count can rely
        // on the flag.
        statusOnOwnThread = service->isOwnThread();
        ++calls;
        return S_OK;
    }
    HRESULT onMeterValues(const int32_t*, uint32_t) override
    {
        meterOnOwnThread = service->isOwnThread();
        ++calls;
        return S_OK;
    }
    ModelService* service = nullptr;
    std::atomic<bool> statusOnOwnThread { false }, meterOnOwnThread { false };
    std::atomic<int> calls { 0 };
};

TEST_F(ModelServiceTest, CallbacksRunOnThreadsTheServiceCountsAsItsOwn)
{
    FakeDevice device;
    plug(device);
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    ThreadCheckingObserver checker;
    checker.service = service;
    service->addStatusObserver(&checker);
    service->addMeterObserver(&checker);
    // Provokes one callback from each source, the driver's change notice and a received meter
    // message, which make up the two calls awaited below.
    driver->raiseDevicesChanged();
    device.port()->injectReceived({ 0xF0, qb::device::kSysExManufacturerId, 0x10, qb::device::kSysExModelId1,
        qb::device::kSysExModelId2, 0x02, 0x02, 0x00, 0x00, 0x01, 0xF7 });
    ASSERT_TRUE(waitUntil([&] { return checker.calls == 2; }));
    EXPECT_TRUE(checker.statusOnOwnThread) << "driver callback";
    EXPECT_TRUE(checker.meterOnOwnThread) << "receive thread";
    EXPECT_FALSE(service->isOwnThread());
    // The checker is a local and the service lives until the fixture is torn down, so it must be
    // unregistered before the test returns.
    service->removeStatusObserver(&checker);
    service->removeMeterObserver(&checker);
}

TEST_F(ModelServiceTest, FinalReleaseLeavesNoThreadAndGivesEveryReferenceBack)
{
    FakeDevice device;
    plug(device);
    // All three baselines are read before the service exists, because the service takes references
    // of its own on the driver as well as on the device and port.
    const uint32_t driverRefs = driver->liveReferences();
    const uint32_t devRefs = device.dev->liveReferences();
    const uint32_t portRefs = device.port()->liveReferences();
    createService();
    ASSERT_EQ(service->openDevice(), S_OK);
    const ParamCommandData data { 5, 0, 9, 0 };
    ASSERT_EQ(service->queueCommand(kCmdParamChange, &data, 0, false), S_OK);
    // Destroyed without waiting for the queued command, so its write may still be pending and has
    // to be flushed on the way out.
    destroyService();
    // Read at once, with no wait: the threads must have ended by the time destroy() returns.
    EXPECT_EQ(WorkerThreadRegistry::count(), baseThreads);
    FakeDriverThread::instance().drain();
    EXPECT_EQ(driver->observer(), nullptr);
    EXPECT_EQ(device.dev->observer(), nullptr);
    EXPECT_EQ(device.port()->receiveObserver(), nullptr);
    EXPECT_EQ(driver->liveReferences(), driverRefs);
    EXPECT_EQ(device.dev->liveReferences(), devRefs);
    EXPECT_EQ(device.port()->liveReferences(), portRefs);
    EXPECT_EQ(device.port()->writtenBytes(), paramMessage(5, 0, 9)) << "the last write still left";
    EXPECT_EQ(memory.references(), 0);
}

} // namespace
} // namespace qb::mem
