/*
 * Drives one USB port for a test in both directions. The driver calls the Observer with received
 * bytes, deliver() cuts them into messages under mutex_, and waitFor() and matching() work on
 * copies that received() takes under the same lock. close() undoes reopen() in reverse order, port
 * before device, and the destructor releases the driver last.
 */
#include "support/DevicePort.h"

#include "com/testsupport/StubUnknown.h"
#include "testsupport/Wait.h"
#include "usbdriver/WireSocket.h"
#include "usbdriver/testsupport/DriverModule.h"

#include <algorithm>
#include <iterator>

namespace qb::test {

// Borrows the DevicePort that owns it, so close() must remove it from the port before either goes
// away.
class DevicePort::Observer final : public qb::test::StubUnknown<IUsbBulkPortObserver> {
public:
    explicit Observer(DevicePort& owner)
        : owner_(owner)
    {
    }
    HRESULT notify(uint32_t, uint32_t event, uintptr_t argument, void*) override
    {
        if (event != kUsbEventReceived || !argument)
            return E_FAIL;
        const auto* r = reinterpret_cast<const UsbBulkReceived*>(argument);
        // The span only points at the event's bytes; deliver() copies them before it returns.
        owner_.deliver({ r->bytes, r->length });
        return S_OK;
    }

private:
    DevicePort& owner_;
};

DevicePort::DevicePort()
    : observer_(std::make_unique<Observer>(*this))
{
    driver_ = createDriver();
    if (driver_)
        reopen();
}

DevicePort::~DevicePort()
{
    close();
    if (driver_)
        driver_->Release();
}

bool DevicePort::reopen()
{
    close();
    if (FAILED(driver_->getDevice(0, &dev_)))
        return false;
    if (FAILED(dev_->getPort(0, &port_))) {
        port_ = nullptr;
        return false;
    }
    return SUCCEEDED(port_->setObserver(kUsbPortObserveReceive, observer_.get()));
}

void DevicePort::close()
{
    if (port_) {
        port_->setObserver(kUsbObserverRemove, observer_.get());
        port_->Release();
        port_ = nullptr;
    }
    if (dev_) {
        dev_->Release();
        dev_ = nullptr;
    }
}

bool DevicePort::send(const Bytes& message)
{
    Bytes copy = message;
    return port_ && SUCCEEDED(port_->write(kUsbWriteSync, std::uint32_t(copy.size()), copy.data(), nullptr));
}

void DevicePort::deliver(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    for (const std::uint8_t b : bytes) {
        // A start byte drops any unfinished message, while a message split over several
        // notifications survives in pending_: F0 7D, then 10 F7, is stored as one message of four
        // bytes.
        if (b == 0xF0)
            pending_.clear();
        pending_.push_back(b);
        if (b == 0xF7) {
            received_.push_back({ pending_, wire::monotonicMs() });
            pending_.clear();
        }
    }
}

std::vector<Received> DevicePort::received()
{
    std::lock_guard lock(mutex_);
    return received_;
}

void DevicePort::clear()
{
    std::lock_guard lock(mutex_);
    received_.clear();
}

std::optional<Bytes> DevicePort::waitFor(const std::function<bool(const Bytes&)>& match, int timeoutMs)
{
    std::optional<Bytes> found;
    waitUntil(
        [&] {
            // Each poll rescans from the oldest message, so one received before the call also
            // matches; call clear() first when only new ones count. match runs on a copy, without
            // mutex_ held.
            for (const Received& r : received())
                if (match(r.message)) {
                    found = r.message;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

std::vector<Received> DevicePort::matching(const Bytes& prefix)
{
    std::vector<Received> out;
    for (const Received& r : received())
        if (r.message.size() >= 2 + prefix.size()
            && std::equal(prefix.begin(), prefix.end(), r.message.begin() + 2))
            out.push_back(r);
    return out;
}

Bytes hostMessage(std::uint8_t messageClass, const Bytes& body)
{
    const std::uint8_t head[] { 0xF0, 0x7D, messageClass, 0x03, 0x18 };
    // Five head bytes, the body and F7: a two-byte body gives eight bytes, with the body at 5 and
    // 6.
    Bytes m(sizeof head + body.size() + 1);
    std::copy(body.begin(), body.end(), std::copy(std::begin(head), std::end(head), m.begin()));
    m.back() = 0xF7;
    return m;
}

bool isDeviceMessage(const Bytes& m, std::uint8_t category, std::uint8_t subCategory)
{
    return m.size() > 7 && m[0] == 0xF0 && m[1] == 0x7D && m[2] == 0x10 && m[3] == 0x03 && m[4] == 0x18
        && m[5] == category && m[6] == subCategory;
}

} // namespace qb::test
