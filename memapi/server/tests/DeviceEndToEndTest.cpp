// A MemAPI object with its real device side, once over the in-process fake driver and once
// over the USB driver module with a scripted far end on the device socket: presence, open,
// writes reaching the port, unplug, reopen, rate changes, device changes reaching the
// memory observers, and a final release that leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "com/testsupport/StubUnknown.h"
#include "device/DeviceConstants.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/WorkerThreadRegistry.h"
#include "memapi/device/testsupport/DeviceTestSupport.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"
#include "memapi/device/testsupport/ReceiveRecorder.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/RecordingObserver.h"
#include "memapi/testsupport/StubObservers.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"
#include "usbdriver/testsupport/ScriptedDevice.h"

namespace qb::mem {
namespace {

using Bytes = std::vector<uint8_t>;
using qb::test::waitUntil;
using test::paramMessage;
using test::threadCount;

constexpr uint16_t kChSendMixBus1Level = 10;

// The driver side of a test: the device can be plugged, unplugged, change its rate and
// send; what it received is kept.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void plug() = 0;
    virtual void unplug() = 0;
    virtual void setRate(int32_t rate) = 0;
    virtual void send(const Bytes& bytes) = 0;
    // Every byte the device received from the server, in order.
    virtual Bytes received() = 0;
    // Ports the server holds open on the device.
    virtual size_t openPorts() = 0;
    // The device closes its port connections without a word; false where the driver has none.
    virtual bool dropPorts() { return false; }
};

class FakeBackend final : public Backend {
public:
    FakeBackend()
    {
        test::FakeDriverThread::instance(); // started before the test counts threads
        port_ = test::FakeUsbPort::create();
        dev_ = test::FakeUsbDev::create({ port_ });
        driver_ = test::FakeUsbBulk::create();
        registration_ = std::make_unique<test::FakeDriverRegistration>(driver_);
    }
    ~FakeBackend() override
    {
        registration_.reset();
        driver_->Release();
        dev_->Release();
        port_->Release();
    }
    void plug() override
    {
        driver_->addDevice(qb::device::kUsbVendorId, qb::device::kUsbProductId, dev_);
        driver_->raiseDevicesChanged();
    }
    void unplug() override
    {
        driver_->removeDevices();
        driver_->raiseDevicesChanged();
    }
    void setRate(int32_t rate) override { dev_->changeSampleRate(rate); }
    void send(const Bytes& bytes) override { port_->injectReceived(bytes); }
    Bytes received() override
    {
        Bytes all;
        for (const auto& w : port_->writes())
            all.insert(all.end(), w.bytes.begin(), w.bytes.end());
        return all;
    }
    size_t openPorts() override { return port_->receiveObserver() ? 1 : 0; }

private:
    test::FakeUsbPort* port_;
    test::FakeUsbDev* dev_;
    test::FakeUsbBulk* driver_;
    std::unique_ptr<test::FakeDriverRegistration> registration_;
};

class SocketBackend final : public Backend {
public:
    SocketBackend()
    {
        std::string error;
        ready_ = !dir_.path().empty()
            && qb::test::prepareDriverModule(dir_.file("registry"), dir_.file("dev.sock"), error);
        EXPECT_TRUE(ready_) << error;
    }
    void plug() override
    {
        if (device_) {
            EXPECT_TRUE(device_->replug());
            return;
        }
        device_ = std::make_unique<qb::test::ScriptedDevice>(dir_.file("dev.sock"), 48000);
        std::string error;
        EXPECT_TRUE(device_->start(error)) << error;
    }
    void unplug() override { device_->unplug(); }
    void setRate(int32_t rate) override { device_->setRate(uint32_t(rate)); }
    void send(const Bytes& bytes) override { device_->send(bytes); }
    Bytes received() override
    {
        Bytes all;
        if (device_)
            for (const auto& w : device_->writes())
                all.insert(all.end(), w.bytes.begin(), w.bytes.end());
        return all;
    }
    size_t openPorts() override { return device_ ? device_->ports() : 0; }
    bool dropPorts() override
    {
        device_->dropPorts();
        return true;
    }

private:
    qb::test::TempDir dir_ { "memsrv" };
    bool ready_ = false;
    std::unique_ptr<qb::test::ScriptedDevice> device_;
};

enum class Driver { Fake, Socket };

class DeviceEndToEnd : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override
    {
        if (GetParam() == Driver::Fake)
            backend = std::make_unique<FakeBackend>();
        else
            backend = std::make_unique<SocketBackend>();
        // A sanitizer's runtime may start a thread of its own with the first thread.
        std::thread([] {}).join();
        baseThreads = threadCount();
        api = new MemAPI();
        ASSERT_EQ(api->initialize(), S_OK);
        ASSERT_EQ(api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)), S_OK);
        model->addStatusObserver(&statuses);
    }
    void TearDown() override
    {
        release();
        backend.reset();
    }
    void release()
    {
        if (!api)
            return;
        model->removeStatusObserver(&statuses);
        model->Release();
        EXPECT_EQ(api->Release(), 0u);
        api = nullptr;
    }
    bool sawStatus(const std::string& line)
    {
        return waitUntil([&] {
            for (const auto& l : statuses.lines())
                if (l == line)
                    return true;
            return false;
        });
    }
    // Plugs the device in and waits until the server has heard of it.
    void plugIn()
    {
        backend->plug();
        ASSERT_TRUE(waitUntil([&] { return model->isDeviceConnected() == S_OK; }));
    }
    size_t statusCount(const std::string& line)
    {
        const auto all = statuses.lines();
        return size_t(std::count(all.begin(), all.end(), line));
    }
    // A write sent now reaches the device.
    void expectWritesReachTheDevice(int32_t level)
    {
        const size_t before = backend->received().size();
        ASSERT_EQ(api->setValue(kChSendMixBus1Level, 1, level, 0, 0, true), S_OK);
        const Bytes expected = paramMessage(kChSendMixBus1Level, 1, level);
        EXPECT_TRUE(waitUntil([&] {
            const Bytes all = backend->received();
            return all.size() >= before + expected.size()
                && std::search(all.begin() + long(before), all.end(), expected.begin(), expected.end())
                != all.end();
        }));
    }
    int32_t value(uint16_t address, uint16_t channel)
    {
        int32_t v = -12345;
        api->getValue(address, channel, &v, 0);
        return v;
    }

    std::unique_ptr<Backend> backend;
    MemAPI* api = nullptr;
    IModelService* model = nullptr;
    test::ReceiveRecorder statuses;
    int baseThreads = 0;
};

TEST_P(DeviceEndToEnd, PresenceIsReportedOnceInitialized)
{
    EXPECT_EQ(model->isDeviceConnected(), S_FALSE);
    backend->plug();
    ASSERT_TRUE(sawStatus("status 2 1"));
    EXPECT_EQ(model->isDeviceConnected(), S_OK) << "before any open";
}

TEST_P(DeviceEndToEnd, OpenAndAWriteGiveTheMessageOnThePort)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    EXPECT_EQ(api->isDeviceOpen(), S_OK);
    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 1, 50, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return backend->received().size() >= 19; }));
    EXPECT_EQ(backend->received(), paramMessage(kChSendMixBus1Level, 1, 50));
}

TEST_P(DeviceEndToEnd, UnplugReportsAbsenceAndKeepsThePortUntilClose)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ASSERT_TRUE(waitUntil([&] { return backend->openPorts() == 1; }));
    backend->unplug();
    ASSERT_TRUE(sawStatus("status 2 0"));
    EXPECT_EQ(model->isDeviceConnected(), S_FALSE);
    EXPECT_EQ(api->isDeviceOpen(), S_OK) << "the clients close it themselves";
    if (GetParam() == Driver::Fake) {
        EXPECT_EQ(backend->openPorts(), 1u) << "the old port is still held";
    }
    EXPECT_EQ(api->closeDevice(), S_OK);
    EXPECT_EQ(api->isDeviceOpen(), S_FALSE);
    EXPECT_TRUE(waitUntil([&] { return backend->openPorts() == 0; }));
}

TEST_P(DeviceEndToEnd, ASecondOpenReleasesTheFirstDeviceAndPort)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    backend->unplug();
    ASSERT_TRUE(sawStatus("status 2 0"));
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ASSERT_TRUE(waitUntil([&] { return backend->openPorts() == 1; }));
    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 0, 60, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return backend->received().size() >= 19; }));
    EXPECT_EQ(backend->received(), paramMessage(kChSendMixBus1Level, 0, 60));
}

TEST_P(DeviceEndToEnd, WithoutADeviceOpenFailsAndNoneIsConnected)
{
    EXPECT_EQ(api->openDevice(), E_FAIL);
    EXPECT_EQ(api->isDeviceOpen(), S_FALSE);
    EXPECT_EQ(model->isDeviceConnected(), S_FALSE);
    EXPECT_EQ(model->startMeters(), E_FAIL);
    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 0, 60, 0, 0, true), S_OK)
        << "the image is written all the same";
    EXPECT_EQ(value(kChSendMixBus1Level, 0), 60);
}

TEST_P(DeviceEndToEnd, ASampleRateChangeIsReported)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    backend->setRate(96000);
    ASSERT_TRUE(sawStatus("status 3 96000"));
    int32_t rate = 0;
    ASSERT_EQ(model->getSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 96000);
}

// A device restart (gone, then back) while the client keeps the device open: the server takes
// a new port by itself and writes reach the device again.
TEST_P(DeviceEndToEnd, RestartedDeviceIsReopenedWithoutTheClient)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ASSERT_TRUE(sawStatus("status 2 1"));
    backend->unplug();
    ASSERT_TRUE(sawStatus("status 2 0"));
    backend->plug();
    ASSERT_TRUE(waitUntil([&] { return statusCount("status 2 1") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return backend->openPorts() == 1; }));
    expectWritesReachTheDevice(61);
    EXPECT_EQ(api->isDeviceOpen(), S_OK);
}

// The device drops the server's port and keeps running: the clients hear the device go and
// come back, and the server reopens it.
TEST_P(DeviceEndToEnd, DroppedPortIsReportedAndReopened)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ASSERT_TRUE(waitUntil([&] { return backend->openPorts() == 1; }));
    ASSERT_TRUE(sawStatus("status 2 1"));
    if (!backend->dropPorts())
        GTEST_SKIP() << "the fake driver has no port connection to drop";
    ASSERT_TRUE(sawStatus("status 2 0"));
    ASSERT_TRUE(waitUntil([&] { return statusCount("status 2 1") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return backend->openPorts() == 1; }));
    expectWritesReachTheDevice(62);
}

// A client that reopens the device from its status callbacks while another thread closes and
// opens it: no lock of the server is held while the driver's thread is waited for, so nothing
// hangs (and the thread sanitizer sees no lock-order inversion).
class ReopeningObserver final : public qb::test::StubUnknown<IStatusObserver> {
public:
    HRESULT onStatusChanged(uint32_t type, const void*, int32_t value) override
    {
        if (type != kMemStatusSampleRate)
            return S_OK;
        api->closeDevice();
        api->openDevice();
        lastRate = value;
        ++reopened;
        return S_OK;
    }
    IQBMemAPI* api = nullptr;
    std::atomic<int> reopened { 0 };
    std::atomic<int32_t> lastRate { 0 };
};

TEST_P(DeviceEndToEnd, ReopeningFromCallbacksDuringRateChangesNeverHangs)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ReopeningObserver reopener;
    reopener.api = api;
    ASSERT_EQ(model->addStatusObserver(&reopener), S_OK);
    std::atomic<bool> stop { false };
    std::thread other([&] {
        while (!stop) {
            api->closeDevice();
            api->openDevice();
        }
    });
    for (int i = 0; i < 60; ++i)
        backend->setRate(i % 2 ? 96000 : 48000);
    // How many of these rates reach the clients depends on whether the device is open at
    // that moment; what counts is that every thread comes through.
    stop = true;
    other.join();

    // Everything still answers: the last rate arrives, and writes reach the device.
    ASSERT_EQ(api->openDevice(), S_OK);
    backend->setRate(44100);
    EXPECT_TRUE(waitUntil([&] { return reopener.lastRate == 44100; }, 20000));
    ASSERT_EQ(model->removeStatusObserver(&reopener), S_OK);
    ASSERT_EQ(api->openDevice(), S_OK);
    expectWritesReachTheDevice(63);
}

TEST_P(DeviceEndToEnd, DeviceChangesReachTheMemoryObserversOnAnotherThread)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    qb::test::Journal journal;
    qb::test::RecordingObserver observer("level", journal);
    ASSERT_EQ(api->addObserver(kChSendMixBus1Level, 2, &observer), S_OK);
    backend->send(paramMessage(kChSendMixBus1Level, 2, 77));
    ASSERT_TRUE(waitUntil([&] { return value(kChSendMixBus1Level, 2) == 77; }));
    const auto calls = journal.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 77);
    EXPECT_FALSE(calls[0].text.empty());
    EXPECT_TRUE(backend->received().empty()) << "a device change is not sent back";
    ASSERT_EQ(api->removeObserver(kChSendMixBus1Level, 2, &observer), S_OK);
}

// The device's own write of every instance (channel 0xFFFF) lands in every instance.
TEST_P(DeviceEndToEnd, DeviceChangeOfEveryInstanceReachesEveryChannel)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    backend->send(paramMessage(kChSendMixBus1Level, kMemAllChannels, 44));
    ASSERT_TRUE(waitUntil([&] { return value(kChSendMixBus1Level, 3) == 44; }));
    for (uint16_t channel = 0; channel < 4; ++channel)
        EXPECT_EQ(value(kChSendMixBus1Level, channel), 44) << channel;
}

// The encoder's scene dump, sent back by the device, loads the very same scene.
TEST_P(DeviceEndToEnd, ASceneDumpComesBackByteIdentically)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 3, 11, 0, 0, false), S_OK);
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(api->getCurrentScene(&blob, &size, false), S_OK);
    const Bytes scene(blob, blob + size);
    CoTaskMemFree(blob);
    ASSERT_EQ(model->sendCommand(kCmdSceneBlob, scene.data(), int32_t(scene.size())), S_OK);
    ASSERT_TRUE(
        waitUntil([&] { return backend->received().size() >= sysex::packedSize(scene.size()) + 16; }));
    const Bytes dump = backend->received();

    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 3, 90, 0, 0, false), S_OK);
    backend->send(dump);
    ASSERT_TRUE(waitUntil([&] { return value(kChSendMixBus1Level, 3) == 11; }));
    ASSERT_EQ(api->getCurrentScene(&blob, &size, false), S_OK);
    EXPECT_EQ(Bytes(blob, blob + size), scene);
    CoTaskMemFree(blob);
}

// Released by the last client reference inside a callback on the receive thread.
class ReleasingObserver final : public qb::test::StubUnknown<IMemObserver> {
public:
    HRESULT onValueChanged(uint16_t, uint16_t, int32_t, const char16_t*) override
    {
        if (IQBMemAPI* last = toRelease.exchange(nullptr))
            last->Release();
        return S_OK;
    }
    std::atomic<IQBMemAPI*> toRelease { nullptr };
};

TEST_P(DeviceEndToEnd, FinalReleaseLeavesNoThreadAndNoReference)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 0, 70, 0, 0, true), S_OK);
    EXPECT_EQ(WorkerThreadRegistry::count(), 4u);
    release();
    EXPECT_EQ(WorkerThreadRegistry::count(), 0u);
    EXPECT_EQ(memapiObjectCount(), 0u);
    EXPECT_TRUE(waitUntil([&] { return backend->received() == paramMessage(kChSendMixBus1Level, 0, 70); }))
        << "the last write still left";
    EXPECT_TRUE(waitUntil([&] { return backend->openPorts() == 0; }));
    backend.reset();
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= baseThreads; }))
        << threadCount() << " > " << baseThreads;
}

TEST_P(DeviceEndToEnd, TheLastReleaseOnTheReceiveThreadStopsEverythingElsewhere)
{
    plugIn();
    ASSERT_EQ(api->openDevice(), S_OK);
    ReleasingObserver observer;
    ASSERT_EQ(api->addObserver(kChSendMixBus1Level, 0, &observer), S_OK);
    model->removeStatusObserver(&statuses);
    model->Release();
    observer.toRelease = api;
    api = nullptr;
    backend->send(paramMessage(kChSendMixBus1Level, 0, 33));
    ASSERT_TRUE(waitUntil([&] { return memapiObjectCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return WorkerThreadRegistry::count() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Drivers, DeviceEndToEnd, ::testing::Values(Driver::Fake, Driver::Socket),
    [](const auto& info) { return std::string(info.param == Driver::Fake ? "FakeDriver" : "SocketModule"); });

} // namespace
} // namespace qb::mem
