/*
 * Opens, accepts and uses the Unix-domain sockets between the driver and the device. A client goes
 * through openConnection, which connects, sends Hello and returns the descriptor only after a
 * matching Info; the device side starts with listenSocket. Sockets made for use are non-blocking,
 * and waiting is done by poll against a deadline on the monotonic clock, so interrupted or
 * repeated waits do not lengthen the time-out. Functions that return a descriptor pass its
 * ownership to the caller, and on failure they return -1 with the reason in error.
 */
#include "usbdriver/WireSocket.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace qb::wire {
namespace {

bool fillAddress(const std::string& path, sockaddr_un& addr, std::string& error)
{
    if (path.empty()) {
        const std::string problem = deviceSocketPathProblem();
        error = "no device socket path" + (problem.empty() ? std::string() : ": " + problem);
        return false;
    }
    // The limit keeps one byte for the terminating zero, which the memset below supplies. With
    // Linux's 108-byte sun_path, 107 characters fit and 108 are refused.
    if (path.size() > maxSocketPathLength()) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, std::int64_t deadline)
{
    for (;;) {
        // The remaining time is worked out anew on each pass, so a poll cut short by a signal
        // resumes with what is left, not with the full time.
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0)
            return false;
        pollfd p { fd, events, 0 };
        const int r = ::poll(&p, 1, static_cast<int>(left));
        // An error or hang-up also counts as ready; the caller's next send or recv then reports
        // what happened.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::size_t maxSocketPathLength()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}

// Counts from an arbitrary start and does not jump when the wall clock is set, so only differences
// mean anything. 5 s and 250000000 ns give 5250.
std::int64_t monotonicMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int connectSocket(const std::string& path, int timeoutMs, std::string& error)
{
    sockaddr_un addr {};
    if (!fillAddress(path, addr, error))
        return -1;
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        // Each attempt gets a new socket, as the one that failed is closed. The deadline is
        // checked after connecting, so a time-out of 0 still makes one attempt.
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return -1;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        // Saved at once, because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        // A full backlog answers EAGAIN on a non-blocking Unix socket: the listener is alive
        // but busy, so try again until the deadline.
        if (e != EAGAIN || monotonicMs() >= deadline) {
            error = "cannot connect to " + path + ": " + std::strerror(e == EAGAIN ? ETIMEDOUT : e);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int openConnection(const std::string& path, Role role, int timeoutMs, Packet& info, std::string& error)
{
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    const int fd = connectSocket(path, timeoutMs, error);
    if (fd < 0)
        return -1;
    if (!sendPacket(fd, encodeHello(role, static_cast<std::uint32_t>(::getpid())), timeoutMs)) {
        error = "device at " + path + " does not take the greeting";
        ::close(fd);
        return -1;
    }
    std::vector<std::uint8_t> buffer;
    // The answer gets what connecting and greeting have left: of 1000 ms with 300 used, 700
    // remain. At 0 an answer that has already arrived is still read.
    const std::int64_t left = deadline - monotonicMs();
    const ReceiveResult r = receivePacketWait(fd, buffer, static_cast<int>(left > 0 ? left : 0));
    std::optional<Packet> p;
    if (r == ReceiveResult::Packet)
        p = decodePacket(buffer);
    // An Info of another protocol version is turned away too, so the caller never gets a
    // connection whose version differs from its own.
    if (!p || p->type != PacketType::Info || p->version != kProtocolVersion) {
        if (r == ReceiveResult::Empty)
            error = "device at " + path + " does not answer";
        else if (p && p->type == PacketType::Refused)
            error = "device at " + path + " refused the connection";
        else
            error = "device at " + path + " answered with something other than its information";
        ::close(fd);
        return -1;
    }
    info = *p;
    // The buffer ends with this call, so info must not carry a view into it.
    info.data = {};
    return fd;
}

int listenSocket(const std::string& path, int type, std::string& error)
{
    sockaddr_un addr {};
    if (!fillAddress(path, addr, error))
        return -1;
    struct stat st { };
    // lstat does not follow a symbolic link, so a link at this path is refused like any other file
    // that is not a socket, and nothing but a socket is removed below.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return -1;
        }
        const int probe = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        const bool live
            = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        const int e = errno;
        if (probe >= 0)
            ::close(probe);
        // A refused connection means the file was left behind with no listener, and ENOENT that it
        // has just vanished; only then may the path be taken over. Other errors, such as
        // EPROTOTYPE from a listener of another socket type, are treated as a live owner.
        if (live || (e != ECONNREFUSED && e != ENOENT)) {
            error = "another device is listening on " + path;
            return -1;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // Nobody can connect before listen(), so tightening the mode in between leaves no window.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        ::close(fd);
        // The file is removed only if this call's bind created it; after a failed bind the path
        // may belong to another process.
        if (bound)
            ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

bool sendPacket(int fd, std::span<const std::uint8_t> packet, int timeoutMs)
{
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error, where SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(packet.size()))
            return true;
        if (n >= 0)
            return false; // a seqpacket send is all or nothing
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != ENOBUFS)
            return false;
        // The peer's queue is full or memory is short: wait for room until the deadline, then send
        // the whole packet again, since none of it went out.
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
    }
}

ReceiveResult receivePacket(int fd, std::vector<std::uint8_t>& buffer)
{
    buffer.resize(kMaxPacket + 1);
    for (;;) {
        // MSG_TRUNC makes recv report the packet's real length even when it does not fit, so an
        // oversized packet shows as more than kMaxPacket and fails instead of passing as a
        // shortened one.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n > 0 && static_cast<std::size_t>(n) <= kMaxPacket) {
            buffer.resize(static_cast<std::size_t>(n));
            return ReceiveResult::Packet;
        }
        buffer.clear();
        // The encoders write at least a type byte, so a length of 0 is taken as the peer's end of
        // the connection.
        if (n == 0)
            return ReceiveResult::Closed;
        if (n > 0)
            return ReceiveResult::Failed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return ReceiveResult::Empty;
        return errno == ECONNRESET ? ReceiveResult::Closed : ReceiveResult::Failed;
    }
}

ReceiveResult receivePacketWait(int fd, std::vector<std::uint8_t>& buffer, int timeoutMs)
{
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        // Reading comes before waiting, so a packet already queued is returned even with a
        // time-out of 0.
        const ReceiveResult r = receivePacket(fd, buffer);
        if (r != ReceiveResult::Empty)
            return r;
        if (!waitFor(fd, POLLIN, deadline))
            return ReceiveResult::Empty;
    }
}

} // namespace qb::wire
