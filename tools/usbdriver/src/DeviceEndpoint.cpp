/*
 * Keeps a device-side listener and a table of driver connections, each with its own role and
 * output queue, and moves them along one poll round at a time. pollOnce() accepts newcomers,
 * flushes queues and reads packets; read() turns a Hello into a role and passes port data to the
 * handler. Outgoing packets go through queue(), except raw ones. drop() merely marks a connection,
 * so loops over the table stay valid, and reap() later closes, erases and reports it. plugIn() has
 * to succeed before drivers can connect.
 */
#include "usbdriver/DeviceEndpoint.h"

#include "usbdriver/WireSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace qb::wire {
namespace {

// A driver that reads nothing while this much waits for it is dropped, not waited for.
constexpr std::size_t kMaxQueued = 8u << 20;

} // namespace

DeviceEndpoint::DeviceEndpoint(
    std::string path, std::uint16_t vendorId, std::uint16_t productId, std::uint32_t rateHz, Handler& handler)
    : path_(std::move(path))
    , vendorId_(vendorId)
    , productId_(productId)
    , rate_(rateHz)
    , handler_(handler)
{
}

DeviceEndpoint::~DeviceEndpoint()
{
    // The handler still gets portClosed() for open ports from here, so it must outlive the
    // endpoint.
    unplug();
}

bool DeviceEndpoint::plugIn(std::string& error)
{
    if (listener_ >= 0)
        return true;
    listener_ = listenSocket(path_, SOCK_SEQPACKET, error);
    return listener_ >= 0;
}

void DeviceEndpoint::unplug()
{
    closeAll(true);
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
        ::unlink(path_.c_str());
    }
}

void DeviceEndpoint::closeAll(bool sayUnplug)
{
    for (auto& [id, c] : connections_) {
        if (sayUnplug && !c.closing) {
            // Unplug goes behind whatever is already queued. flush() does not wait for room, and
            // what still does not fit is lost when reap() closes the socket.
            queue(id, encodeUnplug());
            flush(id);
        }
        drop(c);
    }
    reap();
}

void DeviceEndpoint::setRate(std::uint32_t rateHz)
{
    // Kept even with no monitor connected, because the Info that answers a later Hello carries it.
    rate_ = rateHz;
    for (auto& [id, c] : connections_)
        if (c.role == Role::Monitor && !c.closing)
            queue(id, encodeStatus(rateHz));
}

void DeviceEndpoint::sendToPorts(std::span<const std::uint8_t> bytes, ConnectionId except)
{
    for (std::size_t done = 0; done < bytes.size();) {
        // 150000 bytes go out as packets of 65536, 65536 and 18928 bytes; an empty span sends
        // nothing.
        const std::size_t n = std::min(bytes.size() - done, kMaxData);
        const auto packet = encodeData(PacketType::FromDevice, bytes.subspan(done, n));
        for (auto& [id, c] : connections_)
            if (c.role == Role::Port && id != except && !c.closing)
                queue(id, packet);
        done += n;
    }
}

void DeviceEndpoint::closePorts()
{
    for (auto& [id, c] : connections_)
        if (c.role == Role::Port)
            drop(c);
    reap();
}

void DeviceEndpoint::sendRawToPorts(std::span<const std::uint8_t> packet)
{
    for (auto& [id, c] : connections_)
        if (c.role == Role::Port && !c.closing && !sendPacket(c.fd, packet, 1000))
            drop(c);
}

std::size_t DeviceEndpoint::portCount() const
{
    std::size_t n = 0;
    for (const auto& [id, c] : connections_)
        n += c.role == Role::Port && !c.closing;
    return n;
}

std::size_t DeviceEndpoint::monitorCount() const
{
    std::size_t n = 0;
    for (const auto& [id, c] : connections_)
        n += c.role == Role::Monitor && !c.closing;
    return n;
}

void DeviceEndpoint::queue(ConnectionId id, std::vector<std::uint8_t> packet)
{
    Connection& c = connections_.at(id);
    if (c.closing)
        return;
    // A direct send is tried only when nothing waits, since the new packet would otherwise
    // overtake older ones. A failed send queues the packet whatever the cause; a dead peer shows
    // up later in flush() or read().
    if (c.out.empty() && sendPacket(c.fd, packet, 0))
        return;
    c.outBytes += packet.size();
    c.out.push_back(std::move(packet));
    // A full data packet takes 65537 bytes with its type byte, so 127 waiting ones (8323199 bytes)
    // stay below the limit of 8388608 and the 128th drops the connection.
    if (c.outBytes > kMaxQueued)
        drop(c);
}

void DeviceEndpoint::flush(ConnectionId id)
{
    Connection& c = connections_.at(id);
    while (!c.out.empty() && !c.closing) {
        if (!sendPacket(c.fd, c.out.front(), 0)) {
            // errno must still be that of the failed send here. Lack of room leaves the packet at
            // the front for the next POLLOUT; other errors end the connection.
            if (errno != EAGAIN && errno != ENOBUFS)
                drop(c);
            return;
        }
        c.outBytes -= c.out.front().size();
        c.out.pop_front();
    }
}

void DeviceEndpoint::accept()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The pending connection stays pending and the listener readable: polling it again
            // at once would only spin until a descriptor is free.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                acceptPausedUntilMs_ = monotonicMs() + kAcceptPauseMs;
            return;
        }
        // Ids count up and are not reused, so an id noted earlier in a poll round cannot come to
        // mean a newer connection. They start at 1, which leaves 0 free to mean "no exception" in
        // sendToPorts().
        Connection& c = connections_[nextId_++];
        c.fd = fd;
        c.acceptedMs = monotonicMs();
    }
}

std::size_t DeviceEndpoint::greetingCount() const
{
    std::size_t n = 0;
    for (const auto& [id, c] : connections_)
        n += c.role == Role::Greeting && !c.closing;
    return n;
}

bool DeviceEndpoint::acceptPaused() const
{
    return monotonicMs() < acceptPausedUntilMs_;
}

void DeviceEndpoint::read(ConnectionId id)
{
    std::vector<std::uint8_t> buffer;
    for (;;) {
        Connection& c = connections_.at(id);
        if (c.closing)
            return;
        const ReceiveResult r = receivePacket(c.fd, buffer);
        if (r == ReceiveResult::Empty)
            return;
        if (r != ReceiveResult::Packet) {
            drop(c);
            return;
        }
        const auto p = decodePacket(buffer);
        if (p && p->type == PacketType::Hello && c.role == Role::Greeting) {
            if (p->version != kProtocolVersion) {
                queue(id, encodeRefused(RefuseReason::Version));
                drop(c);
                return;
            }
            // The role is set and Info queued before portOpened(), so data the handler sends from
            // that callback reaches this port too, behind its Info.
            c.role = p->role == wire::Role::Port ? Role::Port : Role::Monitor;
            queue(id, encodeInfo(vendorId_, productId_, rate_));
            if (c.role == Role::Port)
                handler_.portOpened(id);
        } else if (p && p->type == PacketType::Ping && c.role != Role::Greeting) {
            queue(id, encodePing(PacketType::Pong, p->value));
        } else if (p && p->type == PacketType::ToDevice && c.role == Role::Port) {
            handler_.portData(id, p->data);
        } else {
            queue(id, encodeRefused(RefuseReason::Protocol));
            // Earlier answers may still wait ahead of the refusal, so they are flushed before the
            // connection is marked; flush() does nothing for a marked one.
            flush(id);
            drop(connections_.at(id));
            return;
        }
    }
}

void DeviceEndpoint::reap()
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (!it->second.closing) {
            ++it;
            continue;
        }
        // Copied because the entry is erased before portClosed() runs; portCount() no longer
        // includes the port by then.
        const ConnectionId id = it->first;
        const bool wasPort = it->second.role == Role::Port;
        ::close(it->second.fd);
        it = connections_.erase(it);
        if (wasPort)
            handler_.portClosed(id);
    }
}

void DeviceEndpoint::pollOnce(std::vector<pollfd>& extra, int timeoutMs)
{
    const std::int64_t now = monotonicMs();
    // A negative time-out waits without limit, unless a deadline below comes first.
    constexpr std::int64_t kNever = INT32_MAX;
    std::int64_t wakeAt = now + (timeoutMs < 0 ? kNever : timeoutMs);
    // A connection that never greets holds a descriptor for nothing.
    for (auto& [id, c] : connections_) {
        if (c.role != Role::Greeting || c.closing)
            continue;
        if (now - c.acceptedMs >= kGreetingTimeoutMs)
            drop(c);
        else
            wakeAt = std::min(wakeAt, c.acceptedMs + kGreetingTimeoutMs);
    }
    reap();
    const bool pollListener = listener_ >= 0 && !acceptPaused();
    if (listener_ >= 0 && !pollListener)
        wakeAt = std::min(wakeAt, acceptPausedUntilMs_);
    // With a time-out of 5000 ms and a connection accepted 500 ms ago that has not greeted, poll
    // waits 1500 ms, and the next round closes that connection.
    const int timeout = wakeAt - now >= kNever ? -1 : int(std::clamp<std::int64_t>(wakeAt - now, 0, kNever));

    std::vector<pollfd> fds(extra);
    const std::size_t base = fds.size();
    if (pollListener)
        fds.push_back({ listener_, POLLIN, 0 });
    std::vector<ConnectionId> ids;
    for (const auto& [id, c] : connections_) {
        ids.push_back(id);
        // POLLOUT is asked for only while output waits; a socket with room would otherwise end the
        // poll at once.
        fds.push_back({ c.fd, short(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0 });
    }
    const int r = ::poll(fds.data(), fds.size(), timeout);
    for (std::size_t i = 0; i < base; ++i)
        extra[i].revents = r > 0 ? fds[i].revents : 0;
    if (r <= 0)
        return;
    std::size_t next = base;
    if (pollListener && fds[next++].revents)
        accept();
    for (const ConnectionId id : ids) {
        // The index moves on for skipped ids as well, which keeps fds and ids in step. An id can
        // be gone because a handler called earlier in this loop may have closed the ports.
        const short ev = fds[next++].revents;
        if (!ev || !connections_.contains(id))
            continue;
        if (ev & POLLOUT)
            flush(id);
        if (ev & (POLLIN | POLLHUP | POLLERR))
            read(id);
    }
    reap();
}

} // namespace qb::wire
