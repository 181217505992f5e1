// The server's side of the USB driver's bulk object: creates the driver, finds the device,
// holds its port, and registers the three driver callbacks (devices arriving and leaving,
// device status, received bytes). Owns the receive thread that the port callback feeds.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "memapi/IQBMemAPI.h"
#include "memapi/device/DeferredRelease.h"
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
    // for arrival and removal. Without a driver the link works but finds no device; a driver
    // that is registered but says why it could not be made leaves the link not whole
    // (problem()).
    // Presence (status type 2) and rate changes (type 3) go to status on the driver's threads.
    UsbBulkLink(IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status,
        const WorkerOptions& options = {});
    UsbBulkLink(const UsbBulkLink&) = delete;
    UsbBulkLink& operator=(const UsbBulkLink&) = delete;
    // Detaches, drops the driver, stops the receive thread and releases the callbacks; no
    // callback reaches memory, meters or status afterwards. Never on the receive thread.
    ~UsbBulkLink();

    // Lets go of a device and port held before, then takes the first listed device of the
    // project's vendor and product ids that gives a port. False (nothing held) without a
    // driver, a list, a matching device or a port. The old port and device are unregistered
    // and released by `later`, which the caller runs with no lock held. [any-thread]
    bool attachDevice(DeferredRelease& later);
    // Gives the port and the device to `later` to unregister and release; the driver stays.
    // [any-thread]
    void detachDevice(DeferredRelease& later);
    // Both, letting go at once: for callers that hold no lock. [client-thread]
    bool attachDevice();
    void detachDevice();
    // What the destructor does first: detaches, unregisters from the driver and drops it,
    // waiting out a driver callback in progress; afterwards no driver callback runs. Call with
    // no lock held; idempotent. [client-thread]
    void shutdown();
    // Asks the driver whether a matching device is listed. [any-thread]
    bool isDevicePresent();
    // Element kUsbStatusSampleRate of the attached device's status. False without a device
    // or when the driver refuses. [any-thread]
    bool readSampleRate(int32_t& rate);

    bool hasDriver() const { return driver_ != nullptr; }
    // Why the link is not whole, in words for the user: the driver's reason it could not be
    // made, or why the receive thread does not run (its start is tried once more first).
    // Empty when whole. [client-thread]
    std::string problem();
    // The held port (no reference for the caller): valid until the next attach or detach,
    // which the caller serialises with its use. Null while detached.
    IUsbBulkPort* port();
    // Stops the receive thread early (final release); queued messages are dropped.
    void stopReceiving();
    // True on the receive thread or inside one of this link's driver callbacks. [any-thread]
    bool ownsCurrentThread() const;

    MidiReceiveThread& receiver() { return *receiver_; }

private:
    void releaseHeld(DeferredRelease& later);
    // Hands a port or device that is no longer held to `later`, which unregisters observer
    // (registered with registerMode) and releases it.
    template <class Object, class Observer>
    void retire(DeferredRelease& later, Object* object, Observer* observer, uint32_t registerMode);
    // True while `object` is the held port or device. [any-thread]
    bool holds(const void* object);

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
    std::string driverProblem_; // set by the constructor only
};

} // namespace qb::mem
