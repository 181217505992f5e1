// The USB driver's bulk-transfer object as the memory server and the host extension call it.
// Implemented by the driver module (created by class id through CoCreateInstance) and by the
// in-process fake of the tests. Results are HRESULTs, negative on failure.
//
// Threads: observer callbacks run on threads of the driver; a write's completion may arrive
// before write() has returned. Callbacks must not block for long. Once setObserver has
// removed an observer, the driver makes no further call to it.
#pragma once

#include <cstdint>

#include "com/com.h"

// Class id of the driver's bulk object.
inline constexpr GUID CLSID_UsbBulk
    = { 0x909CF5D1, 0x593F, 0x4919, { 0xA9, 0xEA, 0x9B, 0x4E, 0x1C, 0x0A, 0x9D, 0x84 } };
inline constexpr GUID IID_IUsbBulk
    = { 0xEC3FF018, 0x843A, 0x492D, { 0xBE, 0xEA, 0x6C, 0x4E, 0x8C, 0x04, 0x7F, 0x2E } };
inline constexpr GUID IID_IUsbBulkObserver
    = { 0x7F139712, 0xDB9F, 0x48AB, { 0xBE, 0xD3, 0xCC, 0x95, 0x0E, 0x76, 0xED, 0x22 } };
inline constexpr GUID IID_IUsbBulkDevObserver
    = { 0xF7A47003, 0xA4C5, 0x4A03, { 0x8C, 0x66, 0xB3, 0xE1, 0xFF, 0xDA, 0x50, 0x7C } };
inline constexpr GUID IID_IUsbBulkPortObserver
    = { 0xD134A96A, 0x1848, 0x4723, { 0xA2, 0x6E, 0x42, 0x28, 0x7F, 0x94, 0x07, 0xCB } };

// Device record of the driver's list: 1564 bytes each.
inline constexpr uint32_t kUsbDeviceRecordSize = 1564;
inline constexpr uint32_t kUsbRecordConnectedOffset = 0; // u32, non-zero while connected
inline constexpr uint32_t kUsbRecordVendorIdOffset = 16; // u16
inline constexpr uint32_t kUsbRecordProductIdOffset = 18; // u16

// Device status array of IUsbBulkDev::getStatus.
inline constexpr uint32_t kUsbStatusCount = 392;
inline constexpr uint32_t kUsbStatusSampleRate = 1; // element index: sample rate in Hz

// setObserver modes.
inline constexpr uint32_t kUsbObserverRemove = 0;
inline constexpr uint32_t kUsbObserverRegister = 1; // IUsbBulk, IUsbBulkDev
inline constexpr uint32_t kUsbPortObserveReceive = 3; // IUsbBulkPort: received bytes
inline constexpr uint32_t kUsbPortObserveWriteDone = 4; // IUsbBulkPort: mode-3 completions

// IUsbBulkPort::write modes.
inline constexpr uint32_t kUsbWriteSync = 1;
inline constexpr uint32_t kUsbWriteAsync = 3;

// Observer events.
inline constexpr uint32_t kUsbEventDevicesChanged = 1; // IUsbBulkObserver
inline constexpr uint32_t kUsbEventStatusChanged = 1; // IUsbBulkDevObserver
inline constexpr uint32_t kUsbEventReceived = 1; // IUsbBulkPortObserver
inline constexpr uint32_t kUsbEventWriteDone = 4; // IUsbBulkPortObserver

// Result of IUsbBulk::getDeviceList. `records` holds count * kUsbDeviceRecordSize bytes,
// allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree (null when count is 0).
struct UsbBulkDeviceList {
    uint32_t count;
    uint8_t* records;
};

// Argument of a kUsbEventReceived notification; the bytes are valid only during the call.
struct UsbBulkReceived {
    uint32_t length;
    const uint8_t* bytes;
};

class IUsbBulkObserver : public IUnknown {
public:
    // event kUsbEventDevicesChanged: devices arrived or left. arg and data carry nothing.
    virtual HRESULT notify(uint32_t event, uint32_t arg, void* data) = 0;

protected:
    ~IUsbBulkObserver() = default;
};

class IUsbBulkDevObserver : public IUnknown {
public:
    // event kUsbEventStatusChanged: the device's status array changed (for example its rate).
    virtual HRESULT notify(uint32_t event, uint32_t arg, void* data) = 0;

protected:
    ~IUsbBulkDevObserver() = default;
};

class IUsbBulkPortObserver : public IUnknown {
public:
    // kUsbEventReceived: argument points to a UsbBulkReceived, valid during the call.
    // kUsbEventWriteDone: a mode-3 write completed; argument non-zero means the receiver frees
    // `block` (the write's completion block) with CoTaskMemFree. `unused` carries nothing.
    virtual HRESULT notify(uint32_t unused, uint32_t event, uintptr_t argument, void* block) = 0;

protected:
    ~IUsbBulkPortObserver() = default;
};

class IUsbBulkPort;
class IUsbBulkDev;

class IUsbBulk : public IUnknown {
public:
    // Fills *list with the connected devices. Fails (and leaves the list empty) on error.
    virtual HRESULT getDeviceList(UsbBulkDeviceList* list) = 0;
    // Device by index into the last list; *dev gets one reference.
    virtual HRESULT getDevice(uint32_t index, IUsbBulkDev** dev) = 0;
    // mode kUsbObserverRegister adds the observer (one reference held), kUsbObserverRemove drops it.
    virtual HRESULT setObserver(uint32_t mode, IUsbBulkObserver* observer) = 0;

protected:
    ~IUsbBulk() = default;
};

class IUsbBulkDev : public IUnknown {
public:
    virtual HRESULT getPortList(uint32_t* count) = 0;
    // *port gets one reference.
    virtual HRESULT getPort(uint32_t index, IUsbBulkPort** port) = 0;
    // Not used by the server; implementations answer E_NOTIMPL.
    virtual HRESULT reserved() = 0;
    // Copies up to `count` elements of the status array (kUsbStatusCount) into `status`.
    virtual HRESULT getStatus(uint32_t count, int32_t* status) = 0;
    virtual HRESULT setObserver(uint32_t mode, IUsbBulkDevObserver* observer) = 0;

protected:
    ~IUsbBulkDev() = default;
};

class IUsbBulkPort : public IUnknown {
public:
    // events kUsbPortObserveReceive or kUsbPortObserveWriteDone register the observer for that
    // kind, replacing an earlier one (the port holds one reference while it is registered);
    // kUsbObserverRemove unregisters this observer from whichever kind it is registered for.
    virtual HRESULT setObserver(uint32_t events, IUsbBulkPortObserver* observer) = 0;
    // kUsbWriteSync: writes `bytes` before returning (block null); success >= 0.
    // kUsbWriteAsync: `bytes` is a CoTaskMemAlloc block, also passed as `block`; >= 0 or
    // E_PENDING means accepted and the block is the driver's until its kUsbEventWriteDone.
    // Any other result: the write was refused and the block stays the caller's. A block whose
    // write completes while no write-done observer is registered is freed by the driver.
    virtual HRESULT write(uint32_t mode, uint32_t length, uint8_t* bytes, void* block) = 0;

protected:
    ~IUsbBulkPort() = default;
};
