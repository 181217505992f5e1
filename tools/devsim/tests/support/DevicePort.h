// One port of the device opened through the real driver module, as a server would: it keeps
// every message the device sends (cut at F0...F7) with its arrival time and writes
// hand-written requests. Thread-safe.
#pragma once

#include "usb/IUsbBulk.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb::test {

using Bytes = std::vector<std::uint8_t>;

struct Received {
    Bytes message;
    std::int64_t atMs;
};

class DevicePort {
public:
    // Creates a driver object and opens device 0, port 0; check ok() afterwards.
    DevicePort();
    ~DevicePort();
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    bool ok() const { return port_ != nullptr; }
    IUsbBulk* driver() const { return driver_; }
    // Synchronous write.
    bool send(const Bytes& message);
    // Closes the port (as a server's closeDevice does) and opens it again.
    bool reopen();
    void close();

    std::vector<Received> received();
    void clear();
    // Waits until a received message satisfies `match`; returns the first one that does.
    std::optional<Bytes> waitFor(const std::function<bool(const Bytes&)>& match, int timeoutMs = 5000);
    // Messages whose bytes after F0 and the manufacturer id start with `prefix`.
    std::vector<Received> matching(const Bytes& prefix);

private:
    class Observer;
    void deliver(std::span<const std::uint8_t> bytes);

    IUsbBulk* driver_ = nullptr;
    IUsbBulkDev* dev_ = nullptr;
    IUsbBulkPort* port_ = nullptr;
    std::unique_ptr<Observer> observer_;
    std::mutex mutex_;
    Bytes pending_;
    std::vector<Received> received_;
};

// Hand-written host requests (F0 7D class 03 18 ... F7).
Bytes hostMessage(std::uint8_t messageClass, const Bytes& body);
// True when `m` is a device message of the given category and sub-category.
bool isDeviceMessage(const Bytes& m, std::uint8_t category, std::uint8_t subCategory);

} // namespace qb::test
