#include "memapi/device/UsbBulkLink.h"

#include <array>
#include <cstring>

#include "UsbBulkObservers.h"
#include "com/ErrorReason.h"
#include "device/DeviceConstants.h"
#include "memapi/device/MidiReceiveThread.h"

namespace qb::mem {

namespace {

bool recordMatches(const uint8_t* record)
{
    uint16_t vendor, product;
    std::memcpy(&vendor, record + kUsbRecordVendorIdOffset, sizeof vendor);
    std::memcpy(&product, record + kUsbRecordProductIdOffset, sizeof product);
    return vendor == qb::device::kUsbVendorId && product == qb::device::kUsbProductId;
}

// The device list, freed with the object.
class DeviceList {
public:
    explicit DeviceList(IUsbBulk* driver)
    {
        ok_ = driver && SUCCEEDED(driver->getDeviceList(&list_)) && (list_.count == 0 || list_.records);
    }
    ~DeviceList() { CoTaskMemFree(list_.records); }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    bool ok() const { return ok_; }
    uint32_t count() const { return ok_ ? list_.count : 0; }
    bool matches(uint32_t i) const { return recordMatches(list_.records + size_t(i) * kUsbDeviceRecordSize); }

private:
    UsbBulkDeviceList list_ { 0, nullptr };
    bool ok_ = false;
};

} // namespace

UsbBulkLink::UsbBulkLink(
    IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status, const WorkerOptions& options)
{
    receiver_ = new MidiReceiveThread(memory, meters, status, options);
    portObserver_ = new UsbBulkPortObserver(receiver_, status, this);
    devObserver_ = new UsbBulkDevObserver(status, this);
    driverObserver_ = new UsbBulkObserver(status, this);

    comInitialised_ = SUCCEEDED(CoInitialize(nullptr));
    IUsbBulk* created = nullptr;
    CoTakeErrorReason();
    if (FAILED(CoCreateInstance(CLSID_UsbBulk, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
            IID_IUsbBulk, reinterpret_cast<void**>(&created)))
        || !created) {
        // A driver that could not be made (no thread for it, say) keeps the device away as a
        // missing one does, but it says why.
        driverProblem_ = CoTakeErrorReason();
        return;
    }
    IUsbBulk* driver = nullptr;
    const HRESULT hr = created->QueryInterface(IID_IUsbBulk, reinterpret_cast<void**>(&driver));
    created->Release();
    if (FAILED(hr) || !driver)
        return;
    driver_ = driver;
    driver_->setObserver(kUsbObserverRegister, driverObserver_);
}

UsbBulkLink::~UsbBulkLink()
{
    shutdown();
    if (comInitialised_)
        CoUninitialize();
    // A driver that still holds the port callback must not keep the thread alive.
    stopReceiving();
    portObserver_->disconnect();
    devObserver_->disconnect();
    driverObserver_->disconnect();
    portObserver_->Release(); // its last release destroys the receive thread
    devObserver_->Release();
    driverObserver_->Release();
}

void UsbBulkLink::shutdown()
{
    DeferredRelease later;
    {
        std::lock_guard attach(attachLock_);
        releaseHeld(later);
    }
    later.run();
    IUsbBulk* driver = nullptr;
    {
        std::lock_guard attach(attachLock_);
        driver = driver_;
    }
    if (!driver)
        return;
    // The arrival callback reads driver_: it is dropped only once no callback can run.
    driver->setObserver(kUsbObserverRemove, driverObserver_);
    {
        std::lock_guard attach(attachLock_);
        driver_ = nullptr;
    }
    driver->Release();
}

void UsbBulkLink::releaseHeld(DeferredRelease& later)
{
    IUsbBulkPort* port;
    IUsbBulkDev* device;
    {
        std::lock_guard guard(lock_);
        port = port_;
        device = device_;
        port_ = nullptr;
        device_ = nullptr;
    }
    if (port)
        retire(later, port, portObserver_, kUsbPortObserveReceive);
    if (device)
        retire(later, device, devObserver_, kUsbObserverRegister);
}

template <class Object, class Observer>
void UsbBulkLink::retire(DeferredRelease& later, Object* object, Observer* observer, uint32_t registerMode)
{
    // Later, with no lock held: a removal waits for a callback in progress, which may need
    // the link. A driver may hand out the same object again meanwhile; its registration then
    // belongs to the new attach (made before or after this removal) and must stand.
    observer->AddRef();
    later.add([this, object, observer, registerMode] {
        if (!holds(object)) {
            object->setObserver(kUsbObserverRemove, observer);
            if (holds(object))
                object->setObserver(registerMode, observer);
        }
        object->Release();
        observer->Release();
    });
}

bool UsbBulkLink::attachDevice()
{
    DeferredRelease later;
    return attachDevice(later);
}

void UsbBulkLink::detachDevice()
{
    DeferredRelease later;
    detachDevice(later);
}

bool UsbBulkLink::attachDevice(DeferredRelease& later)
{
    std::lock_guard attach(attachLock_);
    releaseHeld(later);
    if (!driver_)
        return false;
    DeviceList list(driver_);
    if (!list.ok())
        return false;
    for (uint32_t i = 0; i < list.count(); ++i) {
        if (!list.matches(i))
            continue;
        IUsbBulkDev* device = nullptr;
        if (FAILED(driver_->getDevice(i, &device)) || !device)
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
        // Held first, registered second: a release of the same object running meanwhile then
        // sees it held after its removal and registers it again.
        {
            std::lock_guard guard(lock_);
            port_ = port;
            device_ = device;
        }
        port->setObserver(kUsbPortObserveReceive, portObserver_);
        device->setObserver(kUsbObserverRegister, devObserver_);
        return true;
    }
    return false;
}

void UsbBulkLink::detachDevice(DeferredRelease& later)
{
    std::lock_guard attach(attachLock_);
    releaseHeld(later);
}

bool UsbBulkLink::isDevicePresent()
{
    DeviceList list(driver_);
    for (uint32_t i = 0; i < list.count(); ++i)
        if (list.matches(i))
            return true;
    return false;
}

bool UsbBulkLink::readSampleRate(int32_t& rate)
{
    IUsbBulkDev* device;
    {
        std::lock_guard guard(lock_);
        device = device_;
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

bool UsbBulkLink::holds(const void* object)
{
    std::lock_guard guard(lock_);
    return object == port_ || object == device_;
}

IUsbBulkPort* UsbBulkLink::port()
{
    std::lock_guard guard(lock_);
    return port_;
}

std::string UsbBulkLink::problem()
{
    if (!driverProblem_.empty())
        return driverProblem_;
    return receiver_->retryStart() ? std::string() : receiver_->startProblem();
}

void UsbBulkLink::stopReceiving()
{
    receiver_->shutdown();
}

bool UsbBulkLink::ownsCurrentThread() const
{
    return receiver_->onThisThread() || LinkCallbackScope::inside(this);
}

} // namespace qb::mem
