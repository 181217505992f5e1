// The driver's COM objects: IUsbBulk, IUsbBulkDev and IUsbBulkPort over one DriverCore.
// All three may be called from any thread; the device and port objects keep the core (and so
// its I/O thread) alive after the driver object is released.
#pragma once

#include "DriverCore.h"

#include <atomic>
#include <memory>

namespace qb::usbdriver {

// Objects of this module alive now (for DllCanUnloadNow).
std::atomic<long>& liveObjects();

class UsbBulk final : public IUsbBulk {
public:
    explicit UsbBulk(std::shared_ptr<DriverCore> core);
    ~UsbBulk();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // One record while the device answers, none while it is absent.
    HRESULT getDeviceList(UsbBulkDeviceList* list) override;
    // Index 0 while the device is listed; E_INVALIDARG otherwise.
    HRESULT getDevice(std::uint32_t index, IUsbBulkDev** dev) override;
    HRESULT setObserver(std::uint32_t mode, IUsbBulkObserver* observer) override;

private:
    std::atomic<ULONG> refs_ { 1 };
    std::shared_ptr<DriverCore> core_;
};

class UsbBulkDev final : public IUsbBulkDev {
public:
    explicit UsbBulkDev(std::shared_ptr<DriverCore> core);
    ~UsbBulkDev();

    // Answers IUnknown only: the device has no interface id of its own.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // 1 while the device is listed, else 0.
    HRESULT getPortList(std::uint32_t* count) override;
    // Index 0 opens a new port connection; E_FAIL when the device does not answer.
    HRESULT getPort(std::uint32_t index, IUsbBulkPort** port) override;
    HRESULT reserved() override { return E_NOTIMPL; }
    // Element 0 is 1 (running), element 1 the sample rate in Hz, the rest 0; E_FAIL while absent.
    HRESULT getStatus(std::uint32_t count, std::int32_t* status) override;
    HRESULT setObserver(std::uint32_t mode, IUsbBulkDevObserver* observer) override;

private:
    std::atomic<ULONG> refs_ { 1 };
    std::shared_ptr<DriverCore> core_;
};

class UsbBulkPort final : public IUsbBulkPort {
public:
    UsbBulkPort(std::shared_ptr<DriverCore> core, std::shared_ptr<PortChannel> channel);
    ~UsbBulkPort();

    // Answers IUnknown only: the port has no interface id of its own.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT setObserver(std::uint32_t events, IUsbBulkPortObserver* observer) override;
    // E_FAIL once the device has closed the port or does not take the bytes within 2 s.
    HRESULT write(std::uint32_t mode, std::uint32_t length, std::uint8_t* bytes, void* block) override;

private:
    std::atomic<ULONG> refs_ { 1 };
    std::shared_ptr<DriverCore> core_;
    std::shared_ptr<PortChannel> channel_;
};

} // namespace qb::usbdriver
