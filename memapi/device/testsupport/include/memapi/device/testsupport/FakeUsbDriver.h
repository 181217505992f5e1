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
#include <string>
#include <thread>
#include <vector>

#include "usb/IUsbBulk.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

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
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool stop_ = false;
    bool busy_ = false;
    std::thread thread_;
};

// Reference counting and QueryInterface of the fakes: IUnknown, and the interface's own id
// when it has one that callers ask for.
template <class Interface> class FakeComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || (iid_ && iid == *iid_)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t liveReferences() const { return refs_; }

protected:
    explicit FakeComObject(const IID* iid)
        : iid_(iid)
    {
    }
    virtual ~FakeComObject() = default;

private:
    const IID* const iid_;
    std::atomic<uint32_t> refs_ { 1 };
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
    // While stalled, a write of either mode waits inside write() until the stall ends, as the
    // driver's does on a device that stopped reading.
    void stallWrites(bool stalled);
    // True once a write waits in the stall; false after the time-out.
    bool waitForStalledWrite(std::chrono::milliseconds timeout);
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

    std::mutex lock_;
    std::condition_variable written_;
    std::condition_variable stallChanged_;
    bool stalled_ = false;
    int stalledWrites_ = 0;
    std::deque<HRESULT> results_;
    HRESULT asyncDefault_ = S_OK;
    HRESULT syncDefault_ = S_OK;
    FakeCompletion completion_ = FakeCompletion::Inline;
    bool receiverFrees_ = true;
    std::vector<RecordedWrite> writes_;
    std::deque<void*> outstanding_;
    IUsbBulkPortObserver* receive_ = nullptr;
    IUsbBulkPortObserver* writeDone_ = nullptr;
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

    std::mutex lock_;
    std::vector<FakeUsbPort*> ports_;
    std::vector<int32_t> status_;
    HRESULT statusResult_ = S_OK;
    IUsbBulkDevObserver* observer_ = nullptr;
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

    std::mutex lock_;
    std::vector<Device> devices_;
    HRESULT listResult_ = S_OK;
    IUsbBulkObserver* observer_ = nullptr;
};

// Makes `driver` the process's driver class (CLSID_UsbBulk) for as long as it exists, so
// code that creates the driver through CoCreateInstance gets references to this fake.
class FakeDriverRegistration {
public:
    explicit FakeDriverRegistration(FakeUsbBulk* driver);
    // A driver class that cannot be made, as the driver's factory says so: E_OUTOFMEMORY, and
    // refusal as the creating thread's error reason.
    explicit FakeDriverRegistration(const std::string& refusal);
    ~FakeDriverRegistration(); // revokes the class
    bool registered() const { return registered_; }

private:
    DWORD cookie_ = 0;
    bool registered_ = false;
};

} // namespace qb::test
