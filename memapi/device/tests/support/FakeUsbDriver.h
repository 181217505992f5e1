// A scripted in-process stand-in for the USB driver's bulk object: a driver with a device
// list, devices with ports, every call recorded, results and completions chosen by the test,
// and received bytes and driver events delivered on the fake's own driver thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "memapi/IUsbBulk.h"

namespace memapi::test {

// The driver's own thread, one per process: callbacks that the real driver raises
// asynchronously run here.
class FakeDriverThread {
public:
    static FakeDriverThread& instance();
    FakeDriverThread();
    ~FakeDriverThread(); // runs what was posted, then joins
    void post(std::function<void()> task);
    // Returns once every task posted before the call has run (at once on the driver thread).
    void drain();

private:
    void loop();
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    bool m_busy = false;
    std::thread m_thread;
};

// Reference counting and QueryInterface of the fakes: IUnknown, and the interface's own id
// when it has one that callers ask for.
template <class Interface> class FakeComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || (m_iid && iid == *m_iid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t liveReferences() const { return m_refs; }

protected:
    explicit FakeComObject(const IID* iid)
        : m_iid(iid)
    {
    }
    virtual ~FakeComObject() = default;

private:
    const IID* const m_iid;
    std::atomic<uint32_t> m_refs { 1 };
};

struct RecordedWrite {
    uint32_t mode = 0;
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point when;
};

// How accepted asynchronous writes complete.
enum class FakeCompletion {
    Inline, // inside write(), before it returns
    DriverThread, // soon, on the driver thread
    Manual, // when the test calls completeWrites()
    Never, // never (the blocks are freed when the port goes)
};

class FakeUsbPort final : public FakeComObject<IUsbBulkPort> {
public:
    // Reference count 1.
    static FakeUsbPort* create();

    // Script: results of the next writes, in order; then the defaults (S_OK).
    void pushResult(HRESULT result);
    void setDefaultResults(HRESULT asyncResult, HRESULT syncResult);
    void setCompletion(FakeCompletion completion);
    // With false, completions pass 0 as the free flag and the fake frees the block itself.
    void setReceiverFrees(bool receiverFrees);
    // Completes up to max outstanding writes (oldest first) on the calling thread; the count.
    size_t completeWrites(size_t max = SIZE_MAX);
    // Delivers received bytes to the receive observer on the driver thread.
    void injectReceived(std::vector<uint8_t> bytes);

    std::vector<RecordedWrite> writes();
    size_t writeCount();
    // Every byte of the recorded writes of one mode, in order.
    std::vector<uint8_t> writtenBytes(uint32_t mode = kUsbWriteAsync);
    // True once at least n writes were recorded; false after the time-out.
    bool waitForWrites(size_t n, std::chrono::milliseconds timeout);
    size_t outstandingWrites();
    IUsbBulkPortObserver* receiveObserver();
    IUsbBulkPortObserver* writeObserver();

    HRESULT setObserver(uint32_t events, IUsbBulkPortObserver* observer) override;
    HRESULT write(uint32_t mode, uint32_t length, uint8_t* bytes, void* block) override;

private:
    FakeUsbPort()
        : FakeComObject(nullptr)
    {
    }
    ~FakeUsbPort() override;
    void complete(void* block);

    std::mutex m_lock;
    std::condition_variable m_written;
    std::deque<HRESULT> m_results;
    HRESULT m_asyncDefault = S_OK;
    HRESULT m_syncDefault = S_OK;
    FakeCompletion m_completion = FakeCompletion::Inline;
    bool m_receiverFrees = true;
    std::vector<RecordedWrite> m_writes;
    std::deque<void*> m_outstanding;
    IUsbBulkPortObserver* m_receive = nullptr;
    IUsbBulkPortObserver* m_writeDone = nullptr;
};

class FakeUsbDev final : public FakeComObject<IUsbBulkDev> {
public:
    // Reference count 1, with the given ports (each AddRef'ed) and sample rate.
    static FakeUsbDev* create(std::vector<FakeUsbPort*> ports, int32_t sampleRate = 48000);

    // Changes the rate and raises the status event on the driver thread.
    void changeSampleRate(int32_t rate);
    void setStatusResult(HRESULT result);
    IUsbBulkDevObserver* observer();

    HRESULT getPortList(uint32_t* count) override;
    HRESULT getPort(uint32_t index, IUsbBulkPort** port) override;
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT getStatus(uint32_t count, int32_t* status) override;
    HRESULT setObserver(uint32_t mode, IUsbBulkDevObserver* observer) override;

private:
    FakeUsbDev(std::vector<FakeUsbPort*> ports, int32_t sampleRate);
    ~FakeUsbDev() override;

    std::mutex m_lock;
    std::vector<FakeUsbPort*> m_ports;
    std::vector<int32_t> m_status;
    HRESULT m_statusResult = S_OK;
    IUsbBulkDevObserver* m_observer = nullptr;
};

class FakeUsbBulk final : public FakeComObject<IUsbBulk> {
public:
    struct Device {
        uint16_t vendorId;
        uint16_t productId;
        FakeUsbDev* dev; // AddRef'ed by the driver
    };

    // Reference count 1, no devices.
    static FakeUsbBulk* create();

    // Lists a device (plugged in); raise the arrival with raiseDevicesChanged().
    void addDevice(uint16_t vendorId, uint16_t productId, FakeUsbDev* dev);
    // Unlists every device (unplugged).
    void removeDevices();
    void setListResult(HRESULT result);
    void raiseDevicesChanged();
    IUsbBulkObserver* observer();

    HRESULT getDeviceList(UsbBulkDeviceList* list) override;
    HRESULT getDevice(uint32_t index, IUsbBulkDev** dev) override;
    HRESULT setObserver(uint32_t mode, IUsbBulkObserver* observer) override;

private:
    FakeUsbBulk()
        : FakeComObject(&IID_IUsbBulk)
    {
    }
    ~FakeUsbBulk() override;

    std::mutex m_lock;
    std::vector<Device> m_devices;
    HRESULT m_listResult = S_OK;
    IUsbBulkObserver* m_observer = nullptr;
};

// Makes `driver` the process's driver class (CLSID_UsbBulk) for as long as it exists, so
// code that creates the driver through CoCreateInstance gets references to this fake.
class FakeDriverRegistration {
public:
    explicit FakeDriverRegistration(FakeUsbBulk* driver);
    ~FakeDriverRegistration(); // revokes the class
    bool registered() const { return m_registered; }

private:
    DWORD m_cookie = 0;
    bool m_registered = false;
};

} // namespace memapi::test
