// The wire protocol between the USB driver module and the device end (the device simulator or
// a scripted far end in tests), version 1.
//
// Transport: a Unix SOCK_SEQPACKET socket at $QB318_DEVICE_SOCKET, else
// $XDG_RUNTIME_DIR/qb318-device.sock. The device listens; each driver object keeps one monitor
// connection and each open port one port connection of its own. Every packet is one seqpacket
// message: a type byte, then the type's payload; integers are little-endian.
//
//   type  name        direction        payload
//   0x01  Hello       driver -> device u8 version, u8 role (1 monitor, 2 port), u32 process id
//   0x02  Info        device -> driver u8 version, u16 vendor id, u16 product id, u32 rate (Hz)
//   0x03  ToDevice    driver -> device 1..65536 bytes written to the port (port role only)
//   0x04  FromDevice  device -> driver 1..65536 bytes the device sends (port role only)
//   0x05  Status      device -> driver u32 rate (Hz): the device status changed (monitor role)
//   0x06  Unplug      device -> driver nothing: the device leaves and closes the connection
//   0x07  Ping        driver -> device u32 cookie
//   0x08  Pong        device -> driver u32 cookie (the Ping's)
//   0x09  Refused     device -> driver u8 reason (1 unsupported version, 2 protocol error);
//                                      the device closes the connection next
//
// A connection starts with Hello; the device answers Info (or Refused). The device sends every
// message of its own to every port connection, and what one port writes never comes back to
// the same port. A packet that does not decode ends the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb::wire {

inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kMaxData = 65536; // bytes in one ToDevice or FromDevice packet
inline constexpr std::size_t kMaxPacket = 1 + kMaxData;

enum class PacketType : std::uint8_t {
    Hello = 0x01,
    Info = 0x02,
    ToDevice = 0x03,
    FromDevice = 0x04,
    Status = 0x05,
    Unplug = 0x06,
    Ping = 0x07,
    Pong = 0x08,
    Refused = 0x09,
};

enum class Role : std::uint8_t { Monitor = 1, Port = 2 };

enum class RefuseReason : std::uint8_t { Version = 1, Protocol = 2 };

// One decoded packet; `data` points into the decoded buffer. Only the fields of its type are set.
struct Packet {
    PacketType type {};
    std::uint8_t version = 0; // Hello, Info
    Role role {}; // Hello
    std::uint32_t value = 0; // Hello: process id; Info, Status: rate in Hz; Ping, Pong: cookie
    std::uint16_t vendorId = 0; // Info
    std::uint16_t productId = 0; // Info
    RefuseReason reason {}; // Refused
    std::span<const std::uint8_t> data; // ToDevice, FromDevice
};

// Nothing for an unknown type, a payload of the wrong size or an unknown role or reason.
// A Hello or Info of another version decodes (so the peer can answer Refused).
std::optional<Packet> decodePacket(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encodeHello(Role role, std::uint32_t processId);
std::vector<std::uint8_t> encodeInfo(std::uint16_t vendorId, std::uint16_t productId, std::uint32_t rateHz);
// `data` must hold 1..kMaxData bytes (callers split longer writes).
std::vector<std::uint8_t> encodeData(PacketType type, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> encodeStatus(std::uint32_t rateHz);
std::vector<std::uint8_t> encodeUnplug();
std::vector<std::uint8_t> encodePing(PacketType type, std::uint32_t cookie); // Ping or Pong
std::vector<std::uint8_t> encodeRefused(RefuseReason reason);

// The device socket path from the environment; empty when neither variable is set.
std::string deviceSocketPath();
// Why deviceSocketPath() is empty, naming the variables, for a person's message; "" when it is
// not.
std::string deviceSocketPathProblem();

} // namespace qb::wire
