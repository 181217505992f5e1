// The three callbacks the USB link registers with the driver. Each is reference-counted
// (1 at construction, the last Release deletes it) and answers QueryInterface for IUnknown
// and its own interface only. Their notify operations run on the driver's threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "QueryOwnInterface.h"
#include "memapi/IQBMemAPI.h"
#include "usb/IUsbBulk.h"

namespace qb::mem {

class MidiReceiveThread;
class UsbBulkLink;

// Marks the calling thread as inside a driver callback of one link while it exists.
class LinkCallbackScope {
public:
    explicit LinkCallbackScope(const UsbBulkLink* link);
    ~LinkCallbackScope();
    LinkCallbackScope(const LinkCallbackScope&) = delete;
    LinkCallbackScope& operator=(const LinkCallbackScope&) = delete;
    // True when the calling thread is inside a callback of link.
    static bool inside(const UsbBulkLink* link);

private:
    const UsbBulkLink* previous_;
};

template <class Interface> class LinkObserver : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return queryOwnInterface<Interface>(this, iid_, iid, out);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    virtual ~LinkObserver() = default;

    // Cut off at the link's destruction: later calls (the driver promises none) do nothing.
    void disconnect()
    {
        status_ = nullptr;
        link_ = nullptr;
    }

protected:
    LinkObserver(const IID& iid, IStatusObserver* status, UsbBulkLink* link)
        : iid_(iid)
        , status_(status)
        , link_(link)
    {
    }

    const IID& iid_;
    std::atomic<IStatusObserver*> status_;
    std::atomic<UsbBulkLink*> link_;

private:
    std::atomic<ULONG> refs_ { 1 };
};

class UsbBulkPortObserver final : public LinkObserver<IUsbBulkPortObserver> {
public:
    // Takes ownership of receiver.
    UsbBulkPortObserver(MidiReceiveThread* receiver, IStatusObserver* status, UsbBulkLink* link);
    ~UsbBulkPortObserver() override; // destroys the receive thread (stopping it first)

    // kUsbEventReceived: queues the bytes for the receive thread; E_FAIL without bytes.
    // kUsbEventWriteDone: 0. Other events: E_FAIL. [driver-thread]
    HRESULT notify(uint32_t unused, uint32_t event, uintptr_t argument, void* block) override;

private:
    MidiReceiveThread* const receiver_;
};

class UsbBulkDevObserver final : public LinkObserver<IUsbBulkDevObserver> {
public:
    UsbBulkDevObserver(IStatusObserver* status, UsbBulkLink* link);
    // kUsbEventStatusChanged: reports the device's sample rate as status type 3 when it can
    // be read; 0. Other events: E_FAIL. [driver-thread]
    HRESULT notify(uint32_t event, uint32_t arg, void* data) override;
};

class UsbBulkObserver final : public LinkObserver<IUsbBulkObserver> {
public:
    UsbBulkObserver(IStatusObserver* status, UsbBulkLink* link);
    // kUsbEventDevicesChanged: reports presence (status type 2, 1 or 0); 0. Other events:
    // E_FAIL. [driver-thread]
    HRESULT notify(uint32_t event, uint32_t arg, void* data) override;
};

} // namespace qb::mem
