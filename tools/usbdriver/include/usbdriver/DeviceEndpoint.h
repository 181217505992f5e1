// The device's side of the wire protocol: listens on the device socket, greets driver
// connections, answers pings, hands what ports write to a handler and sends the device's
// messages to every port. Used by the device simulator and by the tests' scripted far ends.
//
// Not thread-safe: one thread owns the endpoint and drives it through pollOnce(); the handler
// is called on that thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <poll.h>
#include <span>
#include <string>
#include <vector>

namespace qb::wire {

using ConnectionId = std::uint64_t;

class DeviceEndpoint {
public:
    class Handler {
    public:
        virtual void portOpened(ConnectionId) { }
        virtual void portClosed(ConnectionId) { }
        // Bytes a port wrote (one ToDevice packet); valid during the call.
        virtual void portData(ConnectionId port, std::span<const std::uint8_t> bytes) = 0;

    protected:
        ~Handler() = default;
    };

    DeviceEndpoint(std::string path, std::uint16_t vendorId, std::uint16_t productId, std::uint32_t rateHz,
        Handler& handler);
    // Closes every connection and removes the socket file (sending Unplug first).
    ~DeviceEndpoint();
    DeviceEndpoint(const DeviceEndpoint&) = delete;
    DeviceEndpoint& operator=(const DeviceEndpoint&) = delete;

    // Starts listening (the device is plugged in). false with `error` when the path cannot be used.
    bool plugIn(std::string& error);
    // Tells every connection that the device leaves, closes them and removes the socket file.
    void unplug();
    bool pluggedIn() const { return listener_ >= 0; }

    // Reports a new sample rate to every monitor connection.
    void setRate(std::uint32_t rateHz);
    std::uint32_t rate() const { return rate_; }

    // Sends device bytes to every port except `except` (0: to all). A port that cannot keep up
    // (several MiB queued) is disconnected.
    void sendToPorts(std::span<const std::uint8_t> bytes, ConnectionId except = 0);

    // Closes every port connection without a word, as a device that drops its pipes does.
    void closePorts();
    // Sends `packet` to every port exactly as it stands, even one no driver may accept
    // (for tests of what the driver refuses).
    void sendRawToPorts(std::span<const std::uint8_t> packet);

    std::size_t portCount() const;
    std::size_t monitorCount() const;

    // Polls the endpoint's sockets together with `extra` (whose revents the caller reads
    // afterwards) for up to timeoutMs and handles whatever arrived. A connection that has not
    // greeted within kGreetingTimeoutMs is closed.
    void pollOnce(std::vector<pollfd>& extra, int timeoutMs);

    // Connections accepted and not yet greeted.
    std::size_t greetingCount() const;
    // True while new connections wait because the process ran out of descriptors: the
    // listener is left alone for kAcceptPauseMs instead of being polled again at once.
    bool acceptPaused() const;

    static constexpr int kGreetingTimeoutMs = 2000;
    static constexpr int kAcceptPauseMs = 100;

private:
    enum class Role { Greeting, Monitor, Port };
    struct Connection {
        int fd = -1;
        Role role = Role::Greeting;
        std::int64_t acceptedMs = 0;
        std::deque<std::vector<std::uint8_t>> out;
        std::size_t outBytes = 0;
        bool closing = false; // closed at the end of the current poll round
    };

    void accept();
    void read(ConnectionId id);
    void flush(ConnectionId id);
    void queue(ConnectionId id, std::vector<std::uint8_t> packet);
    void drop(Connection& c) { c.closing = true; }
    void reap();
    void closeAll(bool sayUnplug);

    const std::string path_;
    const std::uint16_t vendorId_;
    const std::uint16_t productId_;
    std::uint32_t rate_;
    Handler& handler_;
    int listener_ = -1;
    std::int64_t acceptPausedUntilMs_ = 0;
    ConnectionId nextId_ = 1;
    std::map<ConnectionId, Connection> connections_;
};

} // namespace qb::wire
