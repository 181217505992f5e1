// Packets from the far end of the device socket are outside input to the driver (and to the
// device simulator). Every decoded packet must re-encode to the same bytes.
#include "usbdriver/WireProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace qb::wire;

namespace {

std::vector<std::uint8_t> reencode(const Packet& p)
{
    switch (p.type) {
    case PacketType::Hello: {
        auto out = encodeHello(p.role, p.value);
        out[1] = p.version;
        return out;
    }
    case PacketType::Info: {
        auto out = encodeInfo(p.vendorId, p.productId, p.value);
        out[1] = p.version;
        return out;
    }
    case PacketType::ToDevice:
    case PacketType::FromDevice:
        return encodeData(p.type, p.data);
    case PacketType::Status:
        return encodeStatus(p.value);
    case PacketType::Unplug:
        return encodeUnplug();
    case PacketType::Ping:
    case PacketType::Pong:
        return encodePing(p.type, p.value);
    case PacketType::Refused:
        return encodeRefused(p.reason);
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto packet = decodePacket(bytes);
    if (!packet)
        return 0;
    const auto again = reencode(*packet);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        std::abort();
    return 0;
}
