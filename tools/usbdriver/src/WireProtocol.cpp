/*
 * Turns the packets of the device connection into bytes and back, and works out where the device's
 * socket lies. A packet is one type byte and a body whose length is fixed by the type, except for
 * data packets; multi-byte numbers go low byte first. The encoders build a whole packet for a
 * single send, and decodePacket accepts a received one only if its length, and its role or refusal
 * reason, fit the type. The socket path is looked up in the environment on each call.
 */
#include "usbdriver/WireProtocol.h"

#include <cstdlib>

namespace qb::wire {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Sends the lowest byte first, eight bits per step: 48000 (0xBB80) becomes 80 BB 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

} // namespace

std::optional<Packet> decodePacket(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    Packet p;
    p.type = static_cast<PacketType>(bytes[0]);
    const std::uint8_t* body = bytes.data() + 1;
    const std::size_t n = bytes.size() - 1;
    switch (p.type) {
    case PacketType::Hello:
        // Six bytes are the version, the role and a 4-byte process id. The version is passed on
        // unjudged; comparing it is left to the caller, as openConnection does for Info.
        if (n != 6 || (body[1] != std::uint8_t(Role::Monitor) && body[1] != std::uint8_t(Role::Port)))
            return std::nullopt;
        p.version = body[0];
        p.role = static_cast<Role>(body[1]);
        p.value = get32(body + 2);
        return p;
    case PacketType::Info:
        // 1 byte of version, 2 each of vendor and product id and 4 of rate make 9.
        if (n != 9)
            return std::nullopt;
        p.version = body[0];
        p.vendorId = get16(body + 1);
        p.productId = get16(body + 3);
        p.value = get32(body + 5);
        return p;
    case PacketType::ToDevice:
    case PacketType::FromDevice:
        if (n == 0 || n > kMaxData)
            return std::nullopt;
        // This is a view into the caller's bytes, not a copy: it is valid only while that buffer
        // lives and is not refilled.
        p.data = bytes.subspan(1);
        return p;
    case PacketType::Status:
    case PacketType::Ping:
    case PacketType::Pong:
        if (n != 4)
            return std::nullopt;
        p.value = get32(body);
        return p;
    case PacketType::Unplug:
        if (n != 0)
            return std::nullopt;
        return p;
    case PacketType::Refused:
        if (n != 1
            || (body[0] != std::uint8_t(RefuseReason::Version)
                && body[0] != std::uint8_t(RefuseReason::Protocol)))
            return std::nullopt;
        p.reason = static_cast<RefuseReason>(body[0]);
        return p;
    }
    // Type bytes that match no case end up here and are refused like a malformed packet.
    return std::nullopt;
}

std::vector<std::uint8_t> encodeHello(Role role, std::uint32_t processId)
{
    std::vector<std::uint8_t> out { std::uint8_t(PacketType::Hello), kProtocolVersion, std::uint8_t(role) };
    put32(out, processId);
    return out;
}

std::vector<std::uint8_t> encodeInfo(std::uint16_t vendorId, std::uint16_t productId, std::uint32_t rateHz)
{
    std::vector<std::uint8_t> out { std::uint8_t(PacketType::Info), kProtocolVersion };
    put16(out, vendorId);
    put16(out, productId);
    put32(out, rateHz);
    return out;
}

// Keep data between 1 and kMaxData bytes: the length is not checked here, but decodePacket refuses
// anything else.
std::vector<std::uint8_t> encodeData(PacketType type, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out;
    out.reserve(1 + data.size());
    out.push_back(std::uint8_t(type));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> encodeStatus(std::uint32_t rateHz)
{
    std::vector<std::uint8_t> out { std::uint8_t(PacketType::Status) };
    put32(out, rateHz);
    return out;
}

std::vector<std::uint8_t> encodeUnplug()
{
    return { std::uint8_t(PacketType::Unplug) };
}

std::vector<std::uint8_t> encodePing(PacketType type, std::uint32_t cookie)
{
    std::vector<std::uint8_t> out { std::uint8_t(type) };
    put32(out, cookie);
    return out;
}

std::vector<std::uint8_t> encodeRefused(RefuseReason reason)
{
    return { std::uint8_t(PacketType::Refused), std::uint8_t(reason) };
}

std::string deviceSocketPath()
{
    // The explicit setting wins and is used as it stands; an empty one counts as unset.
    if (const char* path = std::getenv("QB318_DEVICE_SOCKET"); path && *path)
        return path;
    // A relative runtime folder is no runtime folder: it would name a socket in whatever
    // folder the program was started from.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/qb318-device.sock";
    return {};
}

std::string deviceSocketPathProblem()
{
    if (!deviceSocketPath().empty())
        return {};
    // With no usable path, a non-empty value here must be relative, since an absolute one would
    // have given a path.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return "XDG_RUNTIME_DIR is not absolute (" + std::string(runtime)
            + "); QB318_DEVICE_SOCKET is not set";
    return "XDG_RUNTIME_DIR and QB318_DEVICE_SOCKET are not set";
}

} // namespace qb::wire
