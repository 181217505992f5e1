/*
 * Implements the driver's three COM objects as thin fronts over one shared DriverCore: the driver
 * object lists the device and hands out device objects, a device object opens ports, and a port
 * object passes writes and registrations on with its channel. Each constructor takes one use of
 * the core and adds to the module's live count, and the destructor gives both back. Destructors
 * remove the object's observers first, because other objects may keep the core and its I/O thread
 * running. Whether the device is present is asked of the core on each call, so answers change as
 * it comes and goes.
 */
#include "UsbBulkObjects.h"

#include <cstring>
#include <new>

namespace qb::usbdriver {
namespace {

// IUnknown always, plus the object's own interface id when it has one.
template <class T> HRESULT answerQuery(T* self, REFIID iid, void** out, const IID* own)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || (own && iid == *own)) {
        *out = self;
        // The pointer handed out carries its own reference, which the caller must Release.
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The new count is kept in a local because refs lives inside self and is gone after the delete.
// The atomic decrement yields 0 for just one caller, so two threads releasing at once delete the
// object once.
template <class T> ULONG releaseObject(T* self, std::atomic<ULONG>& refs)
{
    const ULONG left = --refs;
    if (left == 0)
        delete self;
    return left;
}

// Stores the low byte first whatever the host's byte order: 0x1234 becomes 34 12. Writing single
// bytes also works at an odd address.
void putU16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

std::atomic<long>& liveObjects()
{
    static std::atomic<long> count { 0 };
    return count;
}

// --- UsbBulk -----------------------------------------------------------------------------------

UsbBulk::UsbBulk(std::shared_ptr<DriverCore> core)
    : core_(std::move(core))
{
    core_->addUse();
    ++liveObjects();
}

UsbBulk::~UsbBulk()
{
    // The core's list names this object as owner, so its entries must go before the object does;
    // another object may keep the core calling observers after this release.
    core_->dropObservers(this);
    core_->releaseUse();
    --liveObjects();
}

HRESULT UsbBulk::QueryInterface(REFIID iid, void** out)
{
    return answerQuery<IUsbBulk>(this, iid, out, &IID_IUsbBulk);
}
ULONG UsbBulk::AddRef()
{
    return ++refs_;
}
ULONG UsbBulk::Release()
{
    return releaseObject(this, refs_);
}

HRESULT UsbBulk::getDeviceList(UsbBulkDeviceList* list)
{
    if (!list)
        return E_POINTER;
    // The list is emptied first, so an absent device or a failed allocation still leaves it valid.
    // Absence is S_OK with no records, not an error.
    list->count = 0;
    list->records = nullptr;
    const auto device = core_->device();
    if (!device)
        return S_OK;
    // Ownership of the record passes to the caller, who frees it with CoTaskMemFree.
    auto* record = static_cast<std::uint8_t*>(CoTaskMemAlloc(kUsbDeviceRecordSize));
    if (!record)
        return E_OUTOFMEMORY;
    // Zeroed so that bytes not set below do not carry old heap contents to the caller.
    std::memset(record, 0, kUsbDeviceRecordSize);
    const std::uint32_t connected = 1;
    std::memcpy(record + kUsbRecordConnectedOffset, &connected, sizeof connected);
    putU16(record + kUsbRecordVendorIdOffset, device->vendorId);
    putU16(record + kUsbRecordProductIdOffset, device->productId);
    list->count = 1;
    list->records = record;
    return S_OK;
}

HRESULT UsbBulk::getDevice(std::uint32_t index, IUsbBulkDev** dev)
{
    if (!dev)
        return E_POINTER;
    *dev = nullptr;
    if (index != 0 || !core_->device())
        return E_INVALIDARG;
    *dev = new (std::nothrow) UsbBulkDev(core_);
    return *dev ? S_OK : E_OUTOFMEMORY;
}

HRESULT UsbBulk::setObserver(std::uint32_t mode, IUsbBulkObserver* observer)
{
    return core_->setDriverObserver(this, mode, observer);
}

// --- UsbBulkDev ----------------------------------------------------------------------------------

UsbBulkDev::UsbBulkDev(std::shared_ptr<DriverCore> core)
    : core_(std::move(core))
{
    core_->addUse();
    ++liveObjects();
}

UsbBulkDev::~UsbBulkDev()
{
    core_->dropObservers(this);
    core_->releaseUse();
    --liveObjects();
}

HRESULT UsbBulkDev::QueryInterface(REFIID iid, void** out)
{
    return answerQuery<IUsbBulkDev>(this, iid, out, nullptr);
}
ULONG UsbBulkDev::AddRef()
{
    return ++refs_;
}
ULONG UsbBulkDev::Release()
{
    return releaseObject(this, refs_);
}

HRESULT UsbBulkDev::getPortList(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = core_->device() ? 1 : 0;
    return S_OK;
}

HRESULT UsbBulkDev::getPort(std::uint32_t index, IUsbBulkPort** port)
{
    if (!port)
        return E_POINTER;
    *port = nullptr;
    if (index != 0)
        return E_INVALIDARG;
    std::shared_ptr<PortChannel> channel;
    const HRESULT hr = core_->openPort(channel);
    if (FAILED(hr))
        return hr;
    auto* object = new (std::nothrow) UsbBulkPort(core_, channel);
    if (!object) {
        // No port object exists whose destructor would close the channel, so it is closed here;
        // otherwise the core would go on reading a port that nobody owns.
        core_->closePort(channel);
        return E_OUTOFMEMORY;
    }
    *port = object;
    return S_OK;
}

HRESULT UsbBulkDev::getStatus(std::uint32_t count, std::int32_t* status)
{
    if (!status)
        return E_POINTER;
    // One snapshot serves both the presence check and the rate, so they cannot disagree if the
    // device leaves in between.
    const auto device = core_->device();
    if (!device)
        return E_FAIL;
    // Elements from kUsbStatusCount on are left untouched. A count of 1 yields just the running
    // flag, and a count of 0 writes nothing and still succeeds.
    for (std::uint32_t i = 0; i < count && i < kUsbStatusCount; ++i)
        status[i] = 0;
    if (count > 0)
        status[0] = 1;
    if (count > kUsbStatusSampleRate)
        status[kUsbStatusSampleRate] = static_cast<std::int32_t>(device->rateHz);
    return S_OK;
}

HRESULT UsbBulkDev::setObserver(std::uint32_t mode, IUsbBulkDevObserver* observer)
{
    return core_->setDevObserver(this, mode, observer);
}

// --- UsbBulkPort ---------------------------------------------------------------------------------

UsbBulkPort::UsbBulkPort(std::shared_ptr<DriverCore> core, std::shared_ptr<PortChannel> channel)
    : core_(std::move(core))
    , channel_(std::move(channel))
{
    core_->addUse();
    ++liveObjects();
}

UsbBulkPort::~UsbBulkPort()
{
    // A port's observers sit in the channel's two slots, not in the list kept by owner, so closing
    // the channel takes the place of dropObservers here.
    core_->closePort(channel_);
    core_->releaseUse();
    --liveObjects();
}

HRESULT UsbBulkPort::QueryInterface(REFIID iid, void** out)
{
    return answerQuery<IUsbBulkPort>(this, iid, out, nullptr);
}
ULONG UsbBulkPort::AddRef()
{
    return ++refs_;
}
ULONG UsbBulkPort::Release()
{
    return releaseObject(this, refs_);
}

HRESULT UsbBulkPort::setObserver(std::uint32_t events, IUsbBulkPortObserver* observer)
{
    return core_->setPortObserver(*channel_, events, observer);
}

HRESULT UsbBulkPort::write(std::uint32_t mode, std::uint32_t length, std::uint8_t* bytes, void* block)
{
    return core_->write(channel_, mode, length, bytes, block);
}

} // namespace qb::usbdriver
