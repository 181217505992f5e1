// Seqpacket socket helpers shared by the driver module, the device simulator and test far ends.
// Every descriptor they create is non-blocking and close-on-exec; every wait is bounded, so a
// hung or absent peer gives a failure, never a hang. Callable from any thread.
#pragma once

#include "usbdriver/WireProtocol.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qb::wire {

// Longest socket path a sockaddr_un holds (without its terminator).
std::size_t maxSocketPathLength();

// Connects to a listening seqpacket socket within timeoutMs. -1 with `error` set on failure
// (no such socket, nobody listening, path too long, time-out).
int connectSocket(const std::string& path, int timeoutMs, std::string& error);

// Connects, sends Hello with `role` and waits for Info. On success returns the descriptor and
// fills `info`; -1 with `error` set when the device refuses, answers something else or is silent.
int openConnection(const std::string& path, Role role, int timeoutMs, Packet& info, std::string& error);

// Binds and listens at `path` (mode 0600). A stale socket file that nobody answers on is
// replaced; a live one, or a path that is not a socket, is an error (-1 with `error`).
int listenSocket(const std::string& path, int type, std::string& error);

// Sends one packet, waiting up to timeoutMs for room. false when the peer is gone, the
// packet is too large for the socket or the wait ran out.
bool sendPacket(int fd, std::span<const std::uint8_t> packet, int timeoutMs);

enum class ReceiveResult {
    Packet, // `buffer` holds one packet
    Empty, // nothing waiting (non-blocking read) or the wait ran out
    Closed, // the peer closed the connection
    Failed, // error, or a packet larger than kMaxPacket
};

// Reads one packet without waiting; `buffer` is resized to the packet's length.
ReceiveResult receivePacket(int fd, std::vector<std::uint8_t>& buffer);
// Waits up to timeoutMs for one packet.
ReceiveResult receivePacketWait(int fd, std::vector<std::uint8_t>& buffer, int timeoutMs);

// Milliseconds on CLOCK_MONOTONIC.
std::int64_t monotonicMs();

} // namespace qb::wire
