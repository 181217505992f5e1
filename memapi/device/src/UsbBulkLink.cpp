#include "memapi/device/UsbBulkLink.h"

#include <array>
#include <cstring>

#include "UsbBulkObservers.h"
#include "memapi/DeviceConstants.h"
#include "memapi/device/MidiReceiveThread.h"

namespace memapi {

namespace {

bool recordMatches(const uint8_t* record)
{
    uint16_t vendor, product;
    std::memcpy(&vendor, record + kUsbRecordVendorIdOffset, sizeof vendor);
    std::memcpy(&product, record + kUsbRecordProductIdOffset, sizeof product);
    return vendor == qb318::kUsbVendorId && product == qb318::kUsbProductId;
}

// The device list, freed with the object.
class DeviceList {
public:
    explicit DeviceList(IUsbBulk* driver)
    {
        m_ok = driver && SUCCEEDED(driver->getDeviceList(&m_list)) && (m_list.count == 0 || m_list.records);
    }
    ~DeviceList() { CoTaskMemFree(m_list.records); }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    bool ok() const { return m_ok; }
    uint32_t count() const { return m_ok ? m_list.count : 0; }
    bool matches(uint32_t i) const { return recordMatches(m_list.records + size_t(i) * kUsbDeviceRecordSize); }

private:
    UsbBulkDeviceList m_list { 0, nullptr };
    bool m_ok = false;
};

} // namespace

UsbBulkLink::UsbBulkLink(IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status, const WorkerOptions& options)
{
    m_receiver = new MidiReceiveThread(memory, meters, status, options);
    m_portObserver = new UsbBulkPortObserver(m_receiver, status, this);
    m_devObserver = new UsbBulkDevObserver(status, this);
    m_driverObserver = new UsbBulkObserver(status, this);

    m_comInitialised = SUCCEEDED(CoInitialize(nullptr));
    IUsbBulk* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_UsbBulk, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IUsbBulk,
            reinterpret_cast<void**>(&created)))
        || !created)
        return;
    IUsbBulk* driver = nullptr;
    const HRESULT hr = created->QueryInterface(IID_IUsbBulk, reinterpret_cast<void**>(&driver));
    created->Release();
    if (FAILED(hr) || !driver)
        return;
    m_driver = driver;
    m_driver->setObserver(kUsbObserverRegister, m_driverObserver);
}

UsbBulkLink::~UsbBulkLink()
{
    {
        std::lock_guard attach(m_attachLock);
        releaseHeld();
    }
    if (m_driver) {
        m_driver->setObserver(kUsbObserverRemove, m_driverObserver);
        m_driver->Release();
        m_driver = nullptr;
    }
    if (m_comInitialised)
        CoUninitialize();
    // A driver that still holds the port callback must not keep the thread alive.
    stopReceiving();
    m_portObserver->disconnect();
    m_devObserver->disconnect();
    m_driverObserver->disconnect();
    m_portObserver->Release(); // its last release destroys the receive thread
    m_devObserver->Release();
    m_driverObserver->Release();
}

void UsbBulkLink::releaseHeld()
{
    IUsbBulkPort* port;
    IUsbBulkDev* device;
    {
        std::lock_guard guard(m_lock);
        port = m_port;
        device = m_device;
        m_port = nullptr;
        m_device = nullptr;
    }
    // Outside the lock: a removal waits for a callback in progress, which may need it.
    if (port) {
        port->setObserver(kUsbObserverRemove, m_portObserver);
        port->Release();
    }
    if (device) {
        device->setObserver(kUsbObserverRemove, m_devObserver);
        device->Release();
    }
}

bool UsbBulkLink::attachDevice()
{
    std::lock_guard attach(m_attachLock);
    releaseHeld();
    if (!m_driver)
        return false;
    DeviceList list(m_driver);
    if (!list.ok())
        return false;
    for (uint32_t i = 0; i < list.count(); ++i) {
        if (!list.matches(i))
            continue;
        IUsbBulkDev* device = nullptr;
        if (FAILED(m_driver->getDevice(i, &device)) || !device)
            return false;
        uint32_t ports = 0;
        if (FAILED(device->getPortList(&ports)))
            ports = 0;
        IUsbBulkPort* port = nullptr;
        for (uint32_t p = 0; p < ports && !port; ++p) {
            if (FAILED(device->getPort(p, &port)))
                port = nullptr;
        }
        if (!port) {
            device->Release();
            continue;
        }
        // The first device that gives a port is the one: taking a later one too would
        // leave this one registered and unreleased.
        port->setObserver(kUsbPortObserveReceive, m_portObserver);
        device->setObserver(kUsbObserverRegister, m_devObserver);
        std::lock_guard guard(m_lock);
        m_port = port;
        m_device = device;
        return true;
    }
    return false;
}

void UsbBulkLink::detachDevice()
{
    std::lock_guard attach(m_attachLock);
    releaseHeld();
}

bool UsbBulkLink::isDevicePresent()
{
    DeviceList list(m_driver);
    for (uint32_t i = 0; i < list.count(); ++i)
        if (list.matches(i))
            return true;
    return false;
}

bool UsbBulkLink::readSampleRate(int32_t& rate)
{
    IUsbBulkDev* device;
    {
        std::lock_guard guard(m_lock);
        device = m_device;
        if (device)
            device->AddRef();
    }
    if (!device)
        return false;
    std::array<int32_t, kUsbStatusCount> status {};
    const bool ok = SUCCEEDED(device->getStatus(kUsbStatusCount, status.data()));
    device->Release();
    if (ok)
        rate = status[kUsbStatusSampleRate];
    return ok;
}

IUsbBulkPort* UsbBulkLink::port()
{
    std::lock_guard guard(m_lock);
    return m_port;
}

void UsbBulkLink::stopReceiving()
{
    m_receiver->shutdown();
}

bool UsbBulkLink::ownsCurrentThread() const
{
    return m_receiver->onThisThread() || LinkCallbackScope::inside(this);
}

} // namespace memapi
