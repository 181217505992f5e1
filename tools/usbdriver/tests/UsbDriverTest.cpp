// The driver module, created by class id, against a scripted far end on the device socket.
#include "com/testsupport/StubUnknown.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"
#include "usbdriver/testsupport/ScriptedDevice.h"

#include "com/com.h"
#include "device/DeviceConstants.h"
#include "usbdriver/WireProtocol.h"
#include "usbdriver/WireSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qb;
using namespace qb::device;
using namespace qb::test;
using Bytes = std::vector<std::uint8_t>;

// Ceiling for waits on other threads and on the child process. The driver reports asynchronously,
// so tests poll for a result instead of reading it right after its cause.
constexpr int kWaitMs = 5000;

// Gives back one COM reference instead of deleting the object, which may have other holders.
struct Releaser {
    void operator()(IUnknown* p) const
    {
        if (p)
            p->Release();
    }
};
// Adopts a reference without AddRef, so wrap only a pointer whose reference is already owned, such
// as the ones getDevice and getPort hand out.
template <class T> using Ref = std::unique_ptr<T, Releaser>;

// Observers live on the test's stack; their count shows what the driver still holds.
template <class Interface> class CountedObserver : public qb::test::CountedUnknown<Interface> {
public:
    // Raised after the other fields are stored, so a test that has seen the count rise can read
    // them as that callback left them.
    std::atomic<int> calls { 0 };
    // A default id equals no running thread, so comparing it with the test's own thread proves
    // something only once a callback has been counted.
    std::atomic<std::thread::id> thread {};
};

// Records what a driver-level callback finds when it calls back into the driver.
class DriverObserver final : public CountedObserver<IUsbBulkObserver> {
public:
    HRESULT notify(uint32_t event, uint32_t, void*) override
    {
        thread = std::this_thread::get_id();
        // What the server does inside this callback: ask whether the device is there.
        UsbBulkDeviceList list {};
        // Calling getDeviceList from here would hang if the driver notified while holding a lock
        // that call needs. A failed call leaves lastListed as it was.
        if (driver && SUCCEEDED(driver->getDeviceList(&list))) {
            lastListed = static_cast<int>(list.count);
            // The records belong to the caller of getDeviceList, so each successful listing has to
            // free them.
            CoTaskMemFree(list.records);
        }
        lastEvent = static_cast<int>(event);
        ++calls;
        return S_OK;
    }
    // Borrowed and not counted. Set it before registering, because callbacks read it without a
    // lock; left null, the listing is skipped.
    IUsbBulk* driver = nullptr;
    // -1 means no listing has succeeded yet, which keeps it apart from 0, a listing without
    // devices.
    std::atomic<int> lastListed { -1 };
    std::atomic<int> lastEvent { 0 };
};

// Reads the rate back through the device object, so it shows what getStatus answers at the moment
// of the callback and not what the event carries.
class DevObserver final : public CountedObserver<IUsbBulkDevObserver> {
public:
    HRESULT notify(uint32_t event, uint32_t, void*) override
    {
        std::int32_t status[kUsbStatusCount] {};
        if (event == kUsbEventStatusChanged && dev && SUCCEEDED(dev->getStatus(kUsbStatusCount, status)))
            lastRate = status[kUsbStatusSampleRate];
        // Counts every event, even one that is no status change or whose getStatus failed;
        // lastRate tells these apart.
        ++calls;
        return S_OK;
    }
    IUsbBulkDev* dev = nullptr;
    std::atomic<int> lastRate { 0 };
};

// Collects received messages and finished writes. The driver's thread fills the vectors while the
// test reads them, so both sides take the mutex.
class PortObserver final : public CountedObserver<IUsbBulkPortObserver> {
public:
    HRESULT notify(uint32_t, uint32_t event, uintptr_t argument, void* block) override
    {
        thread = std::this_thread::get_id();
        std::lock_guard lock(mutex);
        if (event == kUsbEventReceived) {
            // The meaning of the argument depends on the event: here it is the address of a
            // receive record, for a finished write it is a flag.
            const auto* r = reinterpret_cast<const UsbBulkReceived*>(argument);
            // The bytes are copied during the callback, so the test does not depend on how long
            // the driver keeps its buffer.
            received.emplace_back(r->bytes, r->bytes + r->length);
        } else if (event == kUsbEventWriteDone) {
            // The pointer is kept for comparison only: the block may be freed two lines on, so it
            // must not be read through this list.
            completed.push_back(block);
            // A non-zero argument makes the observer the one that frees the block.
            if (argument)
                CoTaskMemFree(block);
        }
        ++calls;
        return S_OK;
    }
    // Returns a copy because a reference would be used after the lock is gone, while another
    // callback may be growing the vector.
    std::vector<Bytes> receivedCopy()
    {
        std::lock_guard lock(mutex);
        return received;
    }
    std::vector<void*> completedCopy()
    {
        std::lock_guard lock(mutex);
        return completed;
    }
    std::mutex mutex;
    std::vector<Bytes> received;
    std::vector<void*> completed;
};

// The scripted device is a fixture member, so it outlives the drivers, ports and observers that a
// test body holds as locals.
class UsbDriverTest : public DriverModuleTest {
protected:
    UsbDriverTest()
        : DriverModuleTest("usbdrv")
    {
    }

    // An ASSERT in a helper leaves only the helper, so after a failed start the calling test goes
    // on and fails at its own checks.
    void startDevice(std::uint32_t rate = 48000)
    {
        device = std::make_unique<ScriptedDevice>(socketPath, rate);
        std::string error;
        ASSERT_TRUE(device->start(error)) << error;
    }

    Ref<IUsbBulk> createDriver()
    {
        // Starts as a failure, so a creation that never sets the result is caught too.
        HRESULT hr = E_FAIL;
        // The full qualification is needed: inside the class the plain name finds this member and
        // not the free function.
        Ref<IUsbBulk> driver(qb::test::createDriver(&hr));
        EXPECT_EQ(hr, S_OK);
        return driver;
    }

    // Device 0 and its port 0 of `driver`.
    std::pair<Ref<IUsbBulkDev>, Ref<IUsbBulkPort>> openPort(IUsbBulk* driver)
    {
        // Both start null, so a failed call yields empty Refs, which callers check before use. In
        // the returned pair the port is the second member and is therefore released before its
        // device.
        IUsbBulkDev* dev = nullptr;
        IUsbBulkPort* port = nullptr;
        EXPECT_EQ(driver->getDevice(0, &dev), S_OK);
        if (dev) {
            EXPECT_EQ(dev->getPort(0, &port), S_OK);
        }
        return { Ref<IUsbBulkDev>(dev), Ref<IUsbBulkPort>(port) };
    }

    static int listed(IUsbBulk* driver) { return listedDevices(driver); }

    // Null until startDevice runs; a test that skips that call works with no device at the socket
    // path.
    std::unique_ptr<ScriptedDevice> device;
};

TEST_F(UsbDriverTest, ListsTheDeviceRecordWhileItAnswers)
{
    // Not the 48000 that startDevice uses by default, so the status below has to come from this
    // device.
    startDevice(44100);
    auto driver = createDriver();
    ASSERT_TRUE(driver);
    UsbBulkDeviceList list {};
    ASSERT_EQ(driver->getDeviceList(&list), S_OK);
    ASSERT_EQ(list.count, 1u);
    std::uint32_t connected = 0;
    std::uint16_t vendor = 0, product = 0;
    // The record is raw bytes with fields at fixed offsets; memcpy reads them without relying on
    // alignment.
    std::memcpy(&connected, list.records + kUsbRecordConnectedOffset, 4);
    std::memcpy(&vendor, list.records + kUsbRecordVendorIdOffset, 2);
    std::memcpy(&product, list.records + kUsbRecordProductIdOffset, 2);
    EXPECT_EQ(connected, 1u);
    EXPECT_EQ(vendor, kUsbVendorId);
    EXPECT_EQ(product, kUsbProductId);
    CoTaskMemFree(list.records);

    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    std::uint32_t ports = 0;
    EXPECT_EQ(dev->getPortList(&ports), S_OK);
    EXPECT_EQ(ports, 1u);
    std::int32_t status[kUsbStatusCount] {};
    EXPECT_EQ(dev->getStatus(kUsbStatusCount, status), S_OK);
    EXPECT_EQ(status[kUsbStatusSampleRate], 44100);
    EXPECT_EQ(dev->reserved(), E_NOTIMPL);
    IUsbBulkPort* second = nullptr;
    // One port means index 0 is the only valid one, so 1 is already out of range.
    EXPECT_EQ(dev->getPort(1, &second), E_INVALIDARG);
}

TEST_F(UsbDriverTest, AbsentDeviceIsNotListedAndOpensNothing)
{
    auto driver = createDriver();
    ASSERT_TRUE(driver);
    EXPECT_EQ(listed(driver.get()), 0);
    IUsbBulkDev* dev = nullptr;
    // With nothing listed, index 0 is out of range like any other, and the out pointer has to stay
    // null.
    EXPECT_EQ(driver->getDevice(0, &dev), E_INVALIDARG);
    EXPECT_EQ(dev, nullptr);
}

TEST_F(UsbDriverTest, SilentDeviceIsNotListedAndCreationDoesNotHang)
{
    std::string error;
    // Nothing ever accepts on this listener. The kernel still completes the connect from the
    // backlog, so the driver gets a connection but no answer and has to give up by itself.
    const int listener = wire::listenSocket(socketPath, SOCK_SEQPACKET, error);
    ASSERT_GE(listener, 0) << error;
    auto driver = createDriver();
    ASSERT_TRUE(driver);
    EXPECT_EQ(listed(driver.get()), 0);
    // Released while the listener is still open, so the release must not depend on the far end
    // closing first.
    driver.reset();
    ::close(listener);
}

TEST_F(UsbDriverTest, ArrivalAndRemovalReachTheObserverOnTheDriverThread)
{
    // Created before the device starts, so the driver has to find the arrival by itself later on.
    auto driver = createDriver();
    DriverObserver observer;
    observer.driver = driver.get();
    ASSERT_EQ(driver->setObserver(kUsbObserverRegister, &observer), S_OK);
    // Registering takes exactly one reference, and removing gives it back at once, as the check
    // for 0 further down requires.
    EXPECT_EQ(observer.refs, 1u);

    startDevice();
    ASSERT_TRUE(waitUntil([&] { return observer.calls >= 1; }, kWaitMs));
    EXPECT_EQ(observer.lastEvent, static_cast<int>(kUsbEventDevicesChanged));
    // The listing was made inside the callback, so the driver must have updated its device state
    // before it notified.
    EXPECT_EQ(observer.lastListed, 1);
    EXPECT_NE(observer.thread.load(), std::this_thread::get_id());

    device->unplug();
    ASSERT_TRUE(waitUntil([&] { return observer.calls >= 2; }, kWaitMs));
    EXPECT_EQ(observer.lastListed, 0);
    EXPECT_EQ(listed(driver.get()), 0);

    ASSERT_TRUE(device->replug());
    ASSERT_TRUE(waitUntil([&] { return observer.calls >= 3; }, kWaitMs));
    EXPECT_EQ(observer.lastListed, 1);

    ASSERT_EQ(driver->setObserver(kUsbObserverRemove, &observer), S_OK);
    EXPECT_EQ(observer.refs, 0u);
    // Read after the removal, so any later rise would be a call to an observer that is no longer
    // registered.
    const int calls = observer.calls;
    device->unplug();
    // Waits until the driver has noticed the unplug; without this the count could be compared
    // before there was anything to report.
    ASSERT_TRUE(waitUntil([&] { return listed(driver.get()) == 0; }, kWaitMs));
    EXPECT_EQ(observer.calls, calls);
}

TEST_F(UsbDriverTest, SampleRateChangeReachesDeviceObservers)
{
    startDevice(48000);
    auto driver = createDriver();
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(dev);
    DevObserver observer;
    observer.dev = dev.get();
    ASSERT_EQ(dev->setObserver(kUsbObserverRegister, &observer), S_OK);

    // The new rate differs from the starting 48000 and from the observer's initial 0, so neither
    // can pass for it.
    device->setRate(96000);
    ASSERT_TRUE(waitUntil([&] { return observer.calls >= 1; }, kWaitMs));
    EXPECT_EQ(observer.lastRate, 96000);

    EXPECT_EQ(dev->setObserver(kUsbObserverRemove, &observer), S_OK);
    EXPECT_EQ(observer.refs, 0u);
}

TEST_F(UsbDriverTest, SynchronousWriteReachesTheDevice)
{
    startDevice();
    auto driver = createDriver();
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    Bytes message { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x00, 0x70, 0x02, 0xF7 };
    EXPECT_EQ(port->write(kUsbWriteSync, std::uint32_t(message.size()), message.data(), nullptr), S_OK);
    // The write may return before the far end has read the packet, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return device->writes().size() == 1; }, kWaitMs));
    EXPECT_EQ(device->writes()[0].bytes, message);
    // 2 is not a write mode, and the call is refused although its data is valid.
    EXPECT_EQ(port->write(2, 1, message.data(), nullptr), E_INVALIDARG);
    EXPECT_EQ(port->write(kUsbWriteSync, 1, nullptr, nullptr), E_POINTER);
}

TEST_F(UsbDriverTest, AsynchronousWriteCompletesAndHandsTheBlockBack)
{
    startDevice();
    auto driver = createDriver();
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    PortObserver observer;
    ASSERT_EQ(port->setObserver(kUsbPortObserveWriteDone, &observer), S_OK);

    // Taken before the allocation, so the count returns to this value only when the block has been
    // freed.
    const std::int64_t blocksBefore = CoTaskMemLiveBlocks();
    // Larger than one packet: the device must still see the bytes in order.
    const std::uint32_t length = 70000;
    auto* block = static_cast<std::uint8_t*>(CoTaskMemAlloc(length));
    // The pattern repeats every 127 bytes, which fits no power-of-two packet size, so swapped or
    // repeated pieces show up. For example, offset 65536 holds 65536 % 127 = 4, while offset 0
    // holds 0.
    for (std::uint32_t i = 0; i < length; ++i)
        block[i] = static_cast<std::uint8_t>(i % 127);
    // Copied before the write, because afterwards the block may be freed at any moment by the
    // observer.
    const Bytes expected(block, block + length);
    const HRESULT hr = port->write(kUsbWriteAsync, length, block, block);
    // E_PENDING is a negative HRESULT, so it has to be allowed by name; a plain success test would
    // reject it.
    EXPECT_TRUE(hr >= 0 || hr == E_PENDING);
    ASSERT_TRUE(waitUntil([&] { return observer.completedCopy().size() == 1; }, kWaitMs));
    EXPECT_EQ(observer.completedCopy()[0], static_cast<void*>(block));
    EXPECT_NE(observer.thread.load(), std::this_thread::get_id());
    // No wait is needed: the observer records the block and frees it under one lock, so whoever
    // sees the entry also sees the block gone.
    EXPECT_EQ(CoTaskMemLiveBlocks(), blocksBefore);

    Bytes seen;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each poll rebuilds the data from all packets so far; appending to the last result
            // would count the first packet twice.
            seen.clear();
            for (const auto& w : device->writes())
                seen.insert(seen.end(), w.bytes.begin(), w.bytes.end());
            return seen.size() >= length;
        },
        kWaitMs));
    EXPECT_EQ(seen, expected);
    // 70000 bytes are expected to travel as exactly two packets.
    EXPECT_EQ(device->writes().size(), 2u);

    // Without a completion observer the driver frees the block itself.
    ASSERT_EQ(port->setObserver(kUsbObserverRemove, &observer), S_OK);
    EXPECT_EQ(observer.refs, 0u);
    auto* loose = static_cast<std::uint8_t*>(CoTaskMemAlloc(4));
    std::memcpy(loose, "\xF0\x7D\x00\xF7", 4);
    EXPECT_GE(port->write(kUsbWriteAsync, 4, loose, loose), 0);
    // With nobody observing, the live block count is the one sign that the driver freed the block.
    EXPECT_TRUE(waitUntil([&] { return CoTaskMemLiveBlocks() == blocksBefore; }, kWaitMs));
}

// Three ports on two driver objects share one device: input is copied to all of them, while output
// stays tied to the port that wrote it.
TEST_F(UsbDriverTest, EveryPortReceivesEveryMessageAndWritesKeepTheirPort)
{
    startDevice();
    auto first = createDriver();
    auto second = createDriver();
    auto [devA, portA] = openPort(first.get());
    auto [devB, portB] = openPort(second.get());
    auto [devC, portC] = openPort(first.get()); // a second port of the same driver object
    ASSERT_TRUE(portA && portB && portC);
    PortObserver a, b, c;
    ASSERT_EQ(portA->setObserver(kUsbPortObserveReceive, &a), S_OK);
    ASSERT_EQ(portB->setObserver(kUsbPortObserveReceive, &b), S_OK);
    ASSERT_EQ(portC->setObserver(kUsbPortObserveReceive, &c), S_OK);
    // A message sent before the device knows all three ports would miss the late ones, and the
    // waits below would run out.
    ASSERT_TRUE(waitUntil([&] { return device->ports() == 3; }, kWaitMs));

    const Bytes meter { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x02, 0x02, 0x00, 0x10, 0x00, 0xF7 };
    device->send(meter);
    device->send({ 0xF0, 0x7D, 0xF7 });
    for (PortObserver* o : { &a, &b, &c }) {
        ASSERT_TRUE(waitUntil([&] { return o->receivedCopy().size() == 2; }, kWaitMs));
        EXPECT_EQ(o->receivedCopy()[0], meter);
    }

    Bytes one { 0x01 }, two { 0x02 };
    ASSERT_EQ(portA->write(kUsbWriteSync, 1, one.data(), nullptr), S_OK);
    ASSERT_EQ(portB->write(kUsbWriteSync, 1, two.data(), nullptr), S_OK);
    ASSERT_TRUE(waitUntil([&] { return device->writes().size() == 2; }, kWaitMs));
    const auto writes = device->writes();
    // Checks only that the ports differ, because the two writes use separate connections and may
    // arrive in either order.
    EXPECT_NE(writes[0].port, writes[1].port);

    // Remove with a null observer names nobody, yet it has to clear what is registered: the counts
    // below must add up to 0.
    for (auto* p : { portA.get(), portB.get(), portC.get() })
        EXPECT_EQ(p->setObserver(kUsbObserverRemove, nullptr), S_OK);
    EXPECT_EQ(a.refs + b.refs + c.refs, 0u);
}

// Each port is shared by two threads and each thread mixes both write modes, so order must hold
// across modes as well as within one.
TEST_F(UsbDriverTest, WritesFromManyThreadsArriveWholeAndInOrderPerThread)
{
    startDevice();
    auto driver = createDriver();
    auto [devA, portA] = openPort(driver.get());
    auto [devB, portB] = openPort(driver.get());
    ASSERT_TRUE(portA && portB);
    constexpr int kThreads = 4;
    constexpr int kWrites = 150;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t, a = portA.get(), b = portB.get()] {
            // Even threads use the first port, odd ones the second. The pointers come in through
            // named captures because C++17 lambdas cannot capture structured bindings.
            IUsbBulkPort* port = t % 2 ? b : a;
            for (int i = 0; i < kWrites; ++i) {
                // Thread, sequence and a body long enough to show any interleaving.
                Bytes message(19, static_cast<std::uint8_t>(t));
                // The sequence has to fit in one byte, so kWrites must not exceed 256.
                message[1] = static_cast<std::uint8_t>(i);
                // Rounds 0, 3, 6 and so on are asynchronous, 50 of the 150 per thread.
                if (i % 3 == 0) {
                    auto* block = static_cast<std::uint8_t*>(CoTaskMemAlloc(message.size()));
                    std::copy(message.begin(), message.end(), block);
                    // No observer is registered, so an accepted block is the driver's to free.
                    EXPECT_GE(port->write(kUsbWriteAsync, 19, block, block), 0);
                } else {
                    EXPECT_EQ(port->write(kUsbWriteSync, 19, message.data(), nullptr), S_OK);
                }
            }
        });
    for (auto& w : writers)
        w.join();
    // 4 threads times 150 writes make 600 packets; a split or merged message would change the
    // number.
    ASSERT_TRUE(waitUntil([&] { return device->writes().size() == kThreads * kWrites; }, kWaitMs));
    std::vector<int> next(kThreads, 0);
    for (const auto& w : device->writes()) {
        ASSERT_EQ(w.bytes.size(), 19u);
        const int t = w.bytes[0];
        ASSERT_LT(t, kThreads);
        // Counts per thread, since the order between different threads is not fixed.
        const int i = next[t]++;
        EXPECT_EQ(w.bytes[1], i) << "thread " << t << " out of order";
        // A message is 19 bytes of t with one replaced by i. That leaves 18, or 19 when i equals
        // t: thread 2 shows nineteen 2s in its message 2 and eighteen in the others.
        EXPECT_EQ(std::count(w.bytes.begin(), w.bytes.end(), std::uint8_t(t)), 18 + (i == t ? 1 : 0))
            << "a message mixed with another";
    }
}

TEST_F(UsbDriverTest, PortInASecondProcessGetsTheSameMessages)
{
    startDevice();
    auto driver = createDriver();
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    PortObserver local;
    ASSERT_EQ(port->setObserver(kUsbPortObserveReceive, &local), S_OK);

    ChildProcess child;
    std::string error, line;
    // The path of the client program comes from the environment, so the test fails early when it
    // is not set.
    const char* client = std::getenv("QB318_USBCLIENT");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(child.start(client, {}, {}, error)) << error;
    ASSERT_TRUE(child.waitForLine("ready", line, kWaitMs)) << line;
    // The child's port has to be known to the device before the send, or the child would miss the
    // message.
    ASSERT_TRUE(waitUntil([&] { return device->ports() == 2; }, kWaitMs));

    device->send({ 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x03, 0x02, 0x01, 0x00, 0x00, 0x05, 0xF7 });
    ASSERT_TRUE(child.waitForLine("rx ", line, kWaitMs));
    // The child prints the 12 bytes as 24 lower-case hex digits after the prefix.
    EXPECT_EQ(line, "rx f07d100318030201000005f7");
    ASSERT_TRUE(waitUntil([&] { return local.receivedCopy().size() == 1; }, kWaitMs));

    ASSERT_TRUE(child.writeLine("write f07df7"));
    ASSERT_TRUE(child.waitForLine("ok", line, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return device->writes().size() == 1; }, kWaitMs));
    EXPECT_EQ(device->writes()[0].bytes, (Bytes { 0xF0, 0x7D, 0xF7 }));

    ASSERT_TRUE(child.writeLine("quit"));
    const int status = child.waitExit(kWaitMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The exit of the child must take away its own port only; the one in this process stays.
    EXPECT_TRUE(waitUntil([&] { return device->ports() == 1; }, kWaitMs));
    // The observer is destroyed before the port, so it has to be taken off while both exist.
    port->setObserver(kUsbObserverRemove, &local);
}

TEST_F(UsbDriverTest, UnpluggedDeviceFailsWritesAndPortsWithoutWaiting)
{
    startDevice();
    auto driver = createDriver();
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    device->unplug();
    ASSERT_TRUE(waitUntil([&] { return listed(driver.get()) == 0; }, kWaitMs));
    Bytes message { 0xF0, 0x7D, 0xF7 };
    HRESULT hr = S_OK;
    // The listing and the port can learn of the unplug at different times, so a write may still
    // succeed for a moment. The loop ends with the first failure and keeps its code in hr.
    ASSERT_TRUE(waitUntil(
        [&, p = port.get()] {
            hr = p->write(kUsbWriteSync, 3, message.data(), nullptr);
            return FAILED(hr);
        },
        kWaitMs));
    EXPECT_EQ(hr, E_FAIL);
    std::int32_t status[kUsbStatusCount] {};
    EXPECT_EQ(dev->getStatus(kUsbStatusCount, status), E_FAIL);
    IUsbBulkPort* again = nullptr;
    // The index is valid but the device is gone, so the answer is E_FAIL and not the E_INVALIDARG
    // of a wrong index.
    EXPECT_EQ(dev->getPort(0, &again), E_FAIL);
    auto* block = static_cast<std::uint8_t*>(CoTaskMemAlloc(3));
    EXPECT_EQ(port->write(kUsbWriteAsync, 3, block, block), E_FAIL);
    CoTaskMemFree(block); // a refused block stays the caller's
}

// A device that drops its port connection (or sends a packet no port may carry) is gone to
// the driver's users until it answers again: they hear of it both ways, writes on the dead
// port fail, and a new port works.
struct PortLoss {
    // Becomes part of the test name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // device as an argument.
    void (*cause)(ScriptedDevice& device);
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const PortLoss& c, std::ostream* os)
{
    *os << c.name;
}

const PortLoss kPortLosses[] = {
    { "connectionClosed", [](ScriptedDevice& d) { d.dropPorts(); } },
    { "oversizedPacket",
        [](ScriptedDevice& d) {
            // The type byte set below is valid, so the size, 16 bytes over the limit, is all that
            // is wrong with the packet.
            std::vector<std::uint8_t> packet(wire::kMaxPacket + 16, 0x01);
            packet[0] = std::uint8_t(wire::PacketType::FromDevice);
            d.sendRaw(packet);
        } },
};

class UsbDriverPortLoss : public UsbDriverTest, public ::testing::WithParamInterface<PortLoss> { };

TEST_P(UsbDriverPortLoss, IsReportedAndFailsLaterWrites)
{
    startDevice();
    auto driver = createDriver();
    DriverObserver observer;
    observer.driver = driver.get();
    ASSERT_EQ(driver->setObserver(kUsbObserverRegister, &observer), S_OK);
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    // Without this wait the cause could run before the device has a port connection to lose.
    ASSERT_TRUE(waitUntil([&] { return device->ports() == 1; }, kWaitMs));

    GetParam().cause(*device);
    // The absence may be too short to catch by polling, so the call count proves it: one call for
    // gone, one for back, with the device listed again at the end.
    ASSERT_TRUE(waitUntil([&] { return observer.calls >= 2 && observer.lastListed == 1; }, kWaitMs))
        << "gone, then back: calls " << observer.calls << " listed " << observer.lastListed;
    Bytes message { 0xF0, 0x7D, 0xF7 };
    // The device is back by now, yet the old port must not revive; users have to open a new one.
    EXPECT_EQ(port->write(kUsbWriteSync, 3, message.data(), nullptr), E_FAIL);

    auto [dev2, port2] = openPort(driver.get());
    ASSERT_TRUE(port2);
    EXPECT_EQ(port2->write(kUsbWriteSync, 3, message.data(), nullptr), S_OK);
    EXPECT_TRUE(waitUntil([&] { return !device->writes().empty(); }, kWaitMs));
    driver->setObserver(kUsbObserverRemove, &observer);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsbDriverPortLoss, ::testing::ValuesIn(kPortLosses),
    [](const auto& info) { return std::string(info.param.name); });

// An observer that unregisters itself from inside its own callback.
class SelfRemovingObserver final : public CountedObserver<IUsbBulkPortObserver> {
public:
    HRESULT notify(uint32_t, uint32_t, uintptr_t, void*) override
    {
        // Runs on the thread that is delivering the callback, so a removal that waited for running
        // callbacks to end would wait for itself.
        port->setObserver(kUsbObserverRemove, this);
        // The object is still there after its reference is dropped, because it lives on the test's
        // stack.
        ++calls;
        return S_OK;
    }
    IUsbBulkPort* port = nullptr;
};

TEST_F(UsbDriverTest, ObserverMayRemoveItselfDuringItsCallback)
{
    startDevice();
    auto driver = createDriver();
    auto [dev, port] = openPort(driver.get());
    ASSERT_TRUE(port);
    SelfRemovingObserver observer;
    observer.port = port.get();
    ASSERT_EQ(port->setObserver(kUsbPortObserveReceive, &observer), S_OK);
    ASSERT_TRUE(waitUntil([&] { return device->ports() == 1; }, kWaitMs));
    device->send({ 0xF0, 0xF7 });
    device->send({ 0xF0, 0xF7 });
    // This can be true just before the callback raises its count, so calls is checked only at the
    // end, after the marker has arrived.
    ASSERT_TRUE(waitUntil([&] { return observer.refs == 0; }, kWaitMs));
    // The second message was already on its way; it must not reach the removed observer. The
    // port delivers in order, so once a later message has reached another observer the second
    // has been dealt with.
    PortObserver after;
    ASSERT_EQ(port->setObserver(kUsbPortObserveReceive, &after), S_OK);
    // Differs from the two earlier messages. The second of those may still reach this new
    // observer, so the wait searches for the marker instead of expecting it first.
    const Bytes marker { 0xF0, 0x7D, 0xF7 };
    device->send(marker);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<Bytes> received = after.receivedCopy();
            return std::find(received.begin(), received.end(), marker) != received.end();
        },
        kWaitMs));
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(port->setObserver(kUsbObserverRemove, &after), S_OK);
}

TEST_F(UsbDriverTest, FinalReleaseJoinsEveryThreadAndDropsEveryReference)
{
    startDevice();
    // Counted with the device already running, so its threads belong to the baseline.
    const int threadsBefore = threadCount();
    // The observers are declared outside the block so that they outlive the driver objects; their
    // counts can then be read after the last release.
    DriverObserver driverObserver;
    DevObserver devObserver;
    PortObserver portObserver;
    {
        auto driver = createDriver();
        auto [dev, port] = openPort(driver.get());
        ASSERT_TRUE(port);
        driver->setObserver(kUsbObserverRegister, &driverObserver);
        dev->setObserver(kUsbObserverRegister, &devObserver);
        port->setObserver(kUsbPortObserveReceive, &portObserver);
        port->setObserver(kUsbPortObserveWriteDone, &portObserver);
        // The driver object goes first; its port keeps working until released.
        driver.reset();
        // No observer is removed in this block: the releases at its end have to drop the
        // references.
        Bytes message { 0xF0, 0xF7 };
        EXPECT_EQ(port->write(kUsbWriteSync, 2, message.data(), nullptr), S_OK);
        EXPECT_GT(threadCount(), threadsBefore);
    }
    EXPECT_EQ(driverObserver.refs + devObserver.refs + portObserver.refs, 0u);
    // Compared without a wait, so the threads must have ended by the time the last release
    // returns.
    EXPECT_EQ(threadCount(), threadsBefore);
    // The far end notices the closed connections on its own time, so this check does need a wait.
    EXPECT_TRUE(waitUntil([&] { return device->ports() == 0 && device->monitors() == 0; }, kWaitMs));
}

} // namespace
