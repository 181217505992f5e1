// The server's side of the USB driver's bulk object: creates the driver, finds the device,
// holds its port, and registers the three driver callbacks (devices arriving and leaving,
// device status, received bytes). Owns the receive thread that the port callback feeds.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "memapi/IQBMemAPI.h"
#include "memapi/device/WorkerOptions.h"
#include "usb/IUsbBulk.h"

namespace qb::mem {

class MidiReceiveThread;
class UsbBulkDevObserver;
class UsbBulkObserver;
class UsbBulkPortObserver;

class UsbBulkLink {
public:
    // Starts the receive thread (parsing into memory, meters and status, none owned; all
    // must outlive the link), then creates the driver object by its class id and registers
    // for arrival and removal. Without a driver the link works but finds no device.
    // Presence (status type 2) and rate changes (type 3) go to status on the driver's threads.
    UsbBulkLink(IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status,
        const WorkerOptions& options = {});
    UsbBulkLink(const UsbBulkLink&) = delete;
    UsbBulkLink& operator=(const UsbBulkLink&) = delete;
    // Detaches, drops the driver, stops the receive thread and releases the callbacks; no
    // callback reaches memory, meters or status afterwards. Never on the receive thread.
    ~UsbBulkLink();

    // Releases a device and port held before, then takes the first listed device of the
    // project's vendor and product ids that gives a port. False (nothing held) without a
    // driver, a list, a matching device or a port. [client-thread]
    bool attachDevice();
    // Unregisters and releases the port and the device; the driver stays. [client-thread]
    void detachDevice();
    // Asks the driver whether a matching device is listed. [any-thread]
    bool isDevicePresent();
    // Element kUsbStatusSampleRate of the attached device's status. False without a device
    // or when the driver refuses. [any-thread]
    bool readSampleRate(int32_t& rate);

    bool hasDriver() const { return driver_ != nullptr; }
    // The held port (no reference for the caller): valid until the next attach or detach,
    // which the caller serialises with its use. Null while detached.
    IUsbBulkPort* port();
    // Stops the receive thread early (final release); queued messages are dropped.
    void stopReceiving();
    // True on the receive thread or inside one of this link's driver callbacks. [any-thread]
    bool ownsCurrentThread() const;

    MidiReceiveThread& receiver() { return *receiver_; }

private:
    void releaseHeld();

    MidiReceiveThread* receiver_ = nullptr; // owned by the port observer
    UsbBulkPortObserver* portObserver_ = nullptr;
    UsbBulkDevObserver* devObserver_ = nullptr;
    UsbBulkObserver* driverObserver_ = nullptr;
    IUsbBulk* driver_ = nullptr;

    std::mutex attachLock_; // one attach or detach at a time
    std::mutex lock_; // the two pointers below: the device callback reads them too
    IUsbBulkDev* device_ = nullptr;
    IUsbBulkPort* port_ = nullptr;
    bool comInitialised_ = false;
};

} // namespace qb::mem
