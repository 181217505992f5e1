// The fake driver as the server's device code will meet it: created by class id, listing
// the device under the project's ids, and raising every event on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "com/testsupport/StubUnknown.h"
#include "device/DeviceConstants.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"

namespace qb::mem {
namespace {

using namespace std::chrono_literals;
using test::FakeDriverRegistration;
using test::FakeDriverThread;
using test::FakeUsbBulk;
using test::FakeUsbDev;
using test::FakeUsbPort;

// One observer for all three callback interfaces: records each call and its thread.
class Recorder final
    : public qb::test::CountedUnknown<IUsbBulkObserver, IUsbBulkDevObserver, IUsbBulkPortObserver> {
public:
    // The driver and device observer interfaces declare the same signature, so this one override
    // serves both.
    HRESULT notify(uint32_t event, uint32_t, void*) override
    {
        record(event, {});
        return S_OK;
    }
    // The port's callback has the event second. The argument is read as received data without
    // testing the event, which holds here because the test injects data and makes no writes.
    HRESULT notify(uint32_t, uint32_t event, uintptr_t argument, void*) override
    {
        const auto* received = reinterpret_cast<const UsbBulkReceived*>(argument);
        record(event, std::vector<uint8_t>(received->bytes, received->bytes + received->length));
        return S_OK;
    }
    // Runs on the driver's thread while the test thread may be calling count(), hence the lock.
    void record(uint32_t event, std::vector<uint8_t> bytes)
    {
        std::lock_guard guard(lock);
        events.push_back(event);
        received.insert(received.end(), bytes.begin(), bytes.end());
        // Accumulates, so a single call on the creating thread leaves the flag set for good.
        onCallerThread |= std::this_thread::get_id() == caller;
    }
    size_t count()
    {
        std::lock_guard guard(lock);
        return events.size();
    }

    std::mutex lock;
    std::vector<uint32_t> events;
    std::vector<uint8_t> received;
    bool onCallerThread = false;
    // Taken at construction, which makes it the test's own thread.
    const std::thread::id caller = std::this_thread::get_id();
};

TEST(FakeDriver, CreatedByClassIdListsTheDeviceAndRaisesEventsOnItsOwnThread)
{
    // The test keeps its own reference to the driver, port and device until the end, so they
    // outlive the registration and the pointers obtained through the interfaces.
    FakeUsbBulk* fake = FakeUsbBulk::create();
    FakeUsbPort* port = FakeUsbPort::create();
    FakeUsbDev* dev = FakeUsbDev::create({ port }, 44100);
    fake->addDevice(qb::device::kUsbVendorId, qb::device::kUsbProductId, dev);
    {
        // The class id can be created while this object lives; the end of the block withdraws it.
        FakeDriverRegistration registration(fake);
        ASSERT_TRUE(registration.registered());

        IUsbBulk* driver = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_UsbBulk, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                      IID_IUsbBulk, reinterpret_cast<void**>(&driver)),
            S_OK);
        UsbBulkDeviceList list {};
        ASSERT_EQ(driver->getDeviceList(&list), S_OK);
        ASSERT_EQ(list.count, 1u);
        uint32_t connected;
        uint16_t vendor, product;
        // Records are raw bytes with fields at fixed offsets, so memcpy avoids relying on their
        // alignment.
        std::memcpy(&connected, list.records + kUsbRecordConnectedOffset, 4);
        std::memcpy(&vendor, list.records + kUsbRecordVendorIdOffset, 2);
        std::memcpy(&product, list.records + kUsbRecordProductIdOffset, 2);
        // The caller owns the record array and frees it with the COM allocator.
        CoTaskMemFree(list.records);
        EXPECT_EQ(connected, 1u);
        EXPECT_EQ(vendor, qb::device::kUsbVendorId);
        EXPECT_EQ(product, qb::device::kUsbProductId);

        IUsbBulkDev* device = nullptr;
        ASSERT_EQ(driver->getDevice(0, &device), S_OK);
        IUsbBulkPort* p = nullptr;
        ASSERT_EQ(device->getPort(0, &p), S_OK);
        std::vector<int32_t> status(kUsbStatusCount);
        ASSERT_EQ(device->getStatus(kUsbStatusCount, status.data()), S_OK);
        EXPECT_EQ(status[kUsbStatusSampleRate], 44100);

        // Lives on the stack, so all three registrations must be removed before the block ends.
        Recorder recorder;
        driver->setObserver(kUsbObserverRegister, &recorder);
        device->setObserver(kUsbObserverRegister, &recorder);
        p->setObserver(kUsbPortObserveReceive, &recorder);
        fake->raiseDevicesChanged();
        dev->changeSampleRate(96000);
        port->injectReceived({ 0xF0, 0x7D, 0xF7 });
        // Events arrive on another thread; draining waits for them, so the checks below neither
        // miss one nor race with it.
        FakeDriverThread::instance().drain();
        // One event from each source: the device list, the sample rate and the port. Only the
        // port's adds bytes.
        EXPECT_EQ(recorder.count(), 3u);
        EXPECT_EQ(recorder.received, (std::vector<uint8_t> { 0xF0, 0x7D, 0xF7 }));
        EXPECT_FALSE(recorder.onCallerThread);
        ASSERT_EQ(device->getStatus(kUsbStatusCount, status.data()), S_OK);
        EXPECT_EQ(status[kUsbStatusSampleRate], 96000);

        // Removed observers hear nothing more.
        driver->setObserver(kUsbObserverRemove, &recorder);
        device->setObserver(kUsbObserverRemove, &recorder);
        p->setObserver(kUsbObserverRemove, &recorder);
        fake->raiseDevicesChanged();
        port->injectReceived({ 0xF0, 0xF7 });
        // Drained again so that a wrongly delivered event would be counted before the check, not
        // arrive after it.
        FakeDriverThread::instance().drain();
        EXPECT_EQ(recorder.count(), 3u);
        // The recorder's count covers only what the driver objects hold, so it returns to zero
        // with the last removal.
        EXPECT_EQ(recorder.refs, 0u) << "every registration's reference was given back";

        p->Release();
        device->Release();
        driver->Release();
    }
    IUsbBulk* none = nullptr;
    // With the registration gone, creation must fail, and a failed HRESULT is negative.
    EXPECT_LT(CoCreateInstance(CLSID_UsbBulk, nullptr, CLSCTX_INPROC_SERVER, IID_IUsbBulk,
                  reinterpret_cast<void**>(&none)),
        0);
    // What remains is the test's own reference, so the registration and the created pointer have
    // released theirs.
    EXPECT_EQ(fake->liveReferences(), 1u);
    dev->Release();
    port->Release();
    fake->Release();
}

} // namespace
} // namespace qb::mem
