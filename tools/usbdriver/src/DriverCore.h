// The shared inside of one driver object: the monitor connection to the device, the open
// ports' connections and the I/O thread that reads them and calls every observer.
//
// Threads: the I/O thread reads all connections, reconnects, pings and makes every observer
// call; client threads open ports, write and change registrations. Writes are sent on the
// calling thread (serialised per port); mode-3 completions are reported on the I/O thread.
#pragma once

#include "usb/IUsbBulk.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qb::usbdriver {

// One open port: its connection and its two observer slots (guarded by the core's state lock).
struct PortChannel {
    explicit PortChannel(int socket)
        : fd(socket)
    {
    }
    ~PortChannel();
    PortChannel(const PortChannel&) = delete;
    PortChannel& operator=(const PortChannel&) = delete;

    const int fd;
    std::atomic<bool> dead { false }; // the device closed the connection
    std::mutex writeMutex; // one write at a time on this connection
    IUsbBulkPortObserver* receiver = nullptr;
    IUsbBulkPortObserver* writeDone = nullptr;
};

class DriverCore : public std::enable_shared_from_this<DriverCore> {
public:
    struct DeviceInfo {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        std::uint32_t rateHz = 0;
    };

    // Looks for the device once on the calling thread, then starts the I/O thread. Null when
    // its wake-up event or its thread cannot be had, with why as the calling thread's error
    // reason (CoSetErrorReason).
    static std::shared_ptr<DriverCore> create();
    ~DriverCore();

    // Every COM object of the driver holds one use; the last release stops and joins the I/O
    // thread (when it happens on the I/O thread itself, the thread ends after the callback).
    void addUse();
    void releaseUse();

    // The device while its monitor connection stands; nothing while it is absent. [any-thread]
    std::optional<DeviceInfo> device() const;

    // Registration of driver (owner = the IUsbBulk) and device observers (owner = an
    // IUsbBulkDev). mode 1 adds with one reference (again: no duplicate), 0 removes; a removal
    // returns only when no call to the observer is running on the I/O thread. [any-thread]
    HRESULT setDriverObserver(const void* owner, std::uint32_t mode, IUsbBulkObserver* observer);
    HRESULT setDevObserver(const void* owner, std::uint32_t mode, IUsbBulkDevObserver* observer);
    // Removes every observer of `owner` (its object is going away).
    void dropObservers(const void* owner);

    // Opens a port connection; E_FAIL when the device does not answer. [client thread]
    HRESULT openPort(std::shared_ptr<PortChannel>& port);
    // Unregisters the port's observers and stops reading it.
    void closePort(const std::shared_ptr<PortChannel>& port);
    HRESULT setPortObserver(PortChannel& port, std::uint32_t events, IUsbBulkPortObserver* observer);
    HRESULT write(const std::shared_ptr<PortChannel>& port, std::uint32_t mode, std::uint32_t length,
        std::uint8_t* bytes, void* block);

private:
    struct Registration {
        const void* owner;
        IUnknown* observer;
        bool driverLevel; // IUsbBulkObserver, else IUsbBulkDevObserver
    };
    struct Completion {
        std::shared_ptr<PortChannel> port;
        void* block;
    };

    DriverCore();
    void run();
    bool tryConnect(int timeoutMs);
    void disconnect();
    void readMonitor();
    void readPort(const std::shared_ptr<PortChannel>& port);
    // Arrival/removal (driver observers) or status change (device observers).
    void deliverEvent(bool driverLevel);
    void deliverCompletions();
    void wake();
    bool onIoThread() const { return std::this_thread::get_id() == ioThreadId_.load(); }
    // After a removal: wait out a call in progress, then drop the reference (deferred to the
    // end of the current callback batch when called from inside a callback).
    void finishRemoval(IUnknown* observer);
    void releaseDeferred();
    HRESULT setObserver(const void* owner, std::uint32_t mode, IUnknown* observer, bool driverLevel);

    const std::string path_;
    int wakeFd_ = -1;
    int wakeError_ = 0; // why wakeFd_ could not be made
    int monitorFd_ = -1; // I/O thread only (and the constructor before the thread starts)
    std::int64_t nextAttemptMs_ = 0;
    std::int64_t lastHeardMs_ = 0;
    std::int64_t lastPingMs_ = 0;
    std::uint32_t pingCookie_ = 0;

    mutable std::mutex stateMutex_;
    std::optional<DeviceInfo> device_;
    std::vector<Registration> registrations_;
    std::vector<std::shared_ptr<PortChannel>> ports_;
    std::deque<Completion> completions_;
    std::vector<IUnknown*> deferredReleases_;

    // Held by the I/O thread for every batch of observer calls.
    std::mutex deliveryMutex_;

    std::atomic<int> uses_ { 0 };
    std::atomic<bool> stop_ { false };
    std::atomic<std::thread::id> ioThreadId_ {};
    std::thread thread_;
};

} // namespace qb::usbdriver
