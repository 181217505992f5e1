// A scripted far end for the driver's tests: the device side of the wire protocol on its own
// thread, recording every write and sending what the test tells it to. Every method may be
// called from any thread; the actions run on the device thread and are done on return.
#pragma once

#include "usbdriver/DeviceEndpoint.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qb::test {

class ScriptedDevice final : private wire::DeviceEndpoint::Handler {
public:
    struct Write {
        wire::ConnectionId port;
        std::vector<std::uint8_t> bytes;
    };

    explicit ScriptedDevice(std::string path, std::uint32_t rateHz = 48000);
    ~ScriptedDevice();

    // Plugs in and starts the device thread.
    bool start(std::string& error);
    void unplug();
    bool replug();
    void setRate(std::uint32_t rateHz);
    // Device bytes to every open port.
    void send(std::vector<std::uint8_t> bytes);
    // Closes every port connection without a word (the monitor stays).
    void dropPorts();
    // One packet to every port exactly as given, however large.
    void sendRaw(std::vector<std::uint8_t> packet);

    std::size_t ports();
    std::size_t monitors();
    std::vector<Write> writes();

private:
    void portData(wire::ConnectionId port, std::span<const std::uint8_t> bytes) override;
    void run();
    // Runs `task` on the device thread and waits for it.
    void onDevice(const std::function<void()>& task);

    std::string path_;
    wire::DeviceEndpoint endpoint_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<Write> writes_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace qb::test
