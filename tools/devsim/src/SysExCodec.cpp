/*
 * Translates between SysEx byte messages and requests, and builds the replies. Incoming bytes pass
 * the frame checks in parseRequest, which then hands them to a parser by message class; whatever
 * does not match yields an empty optional. Larger numbers are split into 7-bit groups and blobs
 * are packed the same way, because bytes inside a message must stay below 0x80. The functions keep
 * no state between calls.
 */
#include "devsim/SysExCodec.h"

#include "device/DeviceConstants.h"

#include <algorithm>

namespace qb::devsim {
namespace {

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
constexpr std::uint8_t kClassBulk = 0x00;
constexpr std::uint8_t kClassChange = 0x10;
constexpr std::uint8_t kClassDumpRequest = 0x20;
constexpr std::uint8_t kClassRequest = 0x30;
// C is a 14-bit count of the two 0x01 bytes, the mode and the packed data.
constexpr std::size_t kMaxCount = 16383;

constexpr const char* kKindNames[] = {
    "parameter change",
    "text",
    "status command",
    "insert effect",
    "remove effect",
    "status request",
    "meters",
    "version request",
    "parameter request",
    "dump request",
    "bulk dump",
};
// Catches a kind added without a name; the order of the names must still follow the enum by hand.
static_assert(std::size(kKindNames) == static_cast<std::size_t>(RequestKind::Count));

std::vector<std::uint8_t> header(std::uint8_t messageClass)
{
    return { kStart, qb::device::kSysExManufacturerId, messageClass, qb::device::kSysExModelId1,
        qb::device::kSysExModelId2 };
}

template <std::size_t N> void append(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, N>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The body must have exactly this length, and the length must not be less than the prefix, since
// the size test is what keeps the comparison in bounds.
bool is(std::span<const std::uint8_t> body, std::initializer_list<std::uint8_t> prefix, std::size_t length)
{
    return body.size() == length && std::equal(prefix.begin(), prefix.end(), body.begin());
}

std::optional<Request> parseBulkDump(std::span<const std::uint8_t> m)
{
    // F0 id 00 m1 C C m2 01 01 mode(5) packed(P) checksum F7
    const std::size_t n = m.size();
    // Sixteen bytes are fixed and the smallest packed group is eight. The second model byte comes
    // after the count here, not next to the first as in other messages.
    if (n < 16 + 8 || m[3] != qb::device::kSysExModelId1 || m[6] != qb::device::kSysExModelId2 || m[7] != 0x01
        || m[8] != 0x01)
        return std::nullopt;
    // The smallest message has 24 bytes and a count of 15: two 0x01 bytes, five of mode and eight
    // packed.
    const std::size_t count = (std::size_t(m[4]) << 7) | m[5];
    if (count != n - 9)
        return std::nullopt;
    if (checksum7(m.subspan(7, n - 9)) != m[n - 2])
        return std::nullopt;
    // The result is a multiple of seven bytes long, so the blob can end in up to six zero bytes
    // that the sender added as padding.
    auto blob = unpack7(m.subspan(14, n - 16));
    if (!blob)
        return std::nullopt;
    Request r;
    r.kind = RequestKind::BulkDump;
    r.mode = decodeField32(m.data() + 9);
    r.payload = std::move(*blob);
    return r;
}

std::optional<Request> parseChange(std::span<const std::uint8_t> b)
{
    Request r;
    // Thirteen is two lead bytes, three each for address and channel, and five for the value.
    if (b.size() == 13 && b[0] == 0x01 && (b[1] == 0x01 || b[1] == 0x03)) {
        r.kind = RequestKind::ParameterChange;
        r.force = b[1] == 0x03;
        r.address = static_cast<std::uint16_t>(decodeField21(&b[2]));
        r.channel = static_cast<std::uint16_t>(decodeField21(&b[5]));
        r.value = static_cast<std::int32_t>(decodeField32(&b[8]));
        return r;
    }
    // Text has no fixed length and may be empty.
    if (b.size() >= 2 && b[0] == 0x00 && b[1] == 0x01) {
        r.kind = RequestKind::Text;
        r.payload.assign(b.begin() + 2, b.end());
        return r;
    }
    if (is(b, { 0x03, 0x09, 0x01 }, 4)) {
        r.kind = RequestKind::StatusCommand;
        r.value = b[3];
        return r;
    }
    // Insert carries one byte more than remove, the insert point, so the length is tested along
    // with the prefix.
    if (is(b, { 0x03, 0x08, 0x01 }, 8) || is(b, { 0x03, 0x08, 0x02 }, 7)) {
        r.kind = b[2] == 0x01 ? RequestKind::InsertEffect : RequestKind::RemoveEffect;
        r.effectType = b[3];
        r.channel = static_cast<std::uint16_t>(decodeField21(&b[4]));
        r.insertPoint = b.size() == 8 ? b[7] : 0;
        return r;
    }
    return std::nullopt;
}

std::optional<Request> parseQuery(std::span<const std::uint8_t> b)
{
    Request r;
    if (is(b, { 0x03, 0x02, 0x01 }, 6)) {
        r.kind = RequestKind::StatusRequest;
        r.item = decodeField21(&b[3]);
        return r;
    }
    if (is(b, { 0x02, 0x02, 0x32 }, 4) && (b[3] == 0x7F || b[3] == 0x00)) {
        r.kind = RequestKind::Meters;
        r.on = b[3] == 0x7F;
        return r;
    }
    if (is(b, { 0x00, 0x70, 0x02 }, 3)) {
        r.kind = RequestKind::VersionRequest;
        return r;
    }
    if (is(b, { 0x01, 0x01 }, 8)) {
        r.kind = RequestKind::ParameterRequest;
        r.address = static_cast<std::uint16_t>(decodeField21(&b[2]));
        r.channel = static_cast<std::uint16_t>(decodeField21(&b[5]));
        return r;
    }
    return std::nullopt;
}

} // namespace

const char* requestKindName(RequestKind kind)
{
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(kKindNames) ? kKindNames[i] : "?";
}

// Carries all 16 bits, the top two in the first byte: 300 becomes 0, 2, 44. decodeField21 reads it
// back.
std::array<std::uint8_t, 3> encodeField14(std::uint16_t v)
{
    return { std::uint8_t((v >> 14) & 0x03), std::uint8_t((v >> 7) & 0x7F), std::uint8_t(v & 0x7F) };
}

// Four bits and four groups of seven make 32, so negative values survive as their bit pattern: -1
// becomes 0F 7F 7F 7F 7F.
std::array<std::uint8_t, 5> encodeField32(std::uint32_t v)
{
    return { std::uint8_t((v >> 28) & 0x0F), std::uint8_t((v >> 21) & 0x7F), std::uint8_t((v >> 14) & 0x7F),
        std::uint8_t((v >> 7) & 0x7F), std::uint8_t(v & 0x7F) };
}

std::uint32_t decodeField21(const std::uint8_t* p)
{
    return (std::uint32_t(p[0] & 0x7F) << 14) | (std::uint32_t(p[1] & 0x7F) << 7) | (p[2] & 0x7F);
}

std::uint32_t decodeField32(const std::uint8_t* p)
{
    std::uint32_t v = p[0] & 0x0F;
    for (int i = 1; i < 5; ++i)
        v = (v << 7) | (p[i] & 0x7F);
    return v;
}

// Seven bytes become eight: their low seven bits, then a byte with the top bits, where bit 6
// belongs to the first. A group starting with 0x81 sends 0x01 and sets 0x40 in the last byte. A
// short final group is filled with zeros.
std::vector<std::uint8_t> pack7(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> out;
    out.reserve((bytes.size() + 6) / 7 * 8);
    for (std::size_t i = 0; i < bytes.size(); i += 7) {
        std::uint8_t tops = 0;
        for (std::size_t k = 0; k < 7; ++k) {
            const std::uint8_t b = i + k < bytes.size() ? bytes[i + k] : 0;
            out.push_back(b & 0x7F);
            if (b & 0x80)
                tops |= std::uint8_t(1u << (6 - k));
        }
        out.push_back(tops);
    }
    return out;
}

// Reverses pack7 and refuses a length that is not whole groups of eight; empty input gives an
// empty result.
std::optional<std::vector<std::uint8_t>> unpack7(std::span<const std::uint8_t> packed)
{
    if (packed.size() % 8 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(packed.size() / 8 * 7);
    for (std::size_t i = 0; i < packed.size(); i += 8) {
        const std::uint8_t tops = packed[i + 7];
        for (std::size_t k = 0; k < 7; ++k)
            out.push_back(std::uint8_t((packed[i + k] & 0x7F) | (((tops >> (6 - k)) & 1) << 7)));
    }
    return out;
}

// Chosen so that the sum of bytes and checksum is a multiple of 128: a sum of 2 gives 0x7E.
std::uint8_t checksum7(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint8_t>((0u - sum) & 0x7F);
}

std::optional<Request> parseRequest(std::span<const std::uint8_t> m)
{
    const std::size_t n = m.size();
    // Six bytes is the least for which the model bytes and the body span below stay in range; the
    // body is then empty.
    if (n < 6 || m[0] != kStart || m[n - 1] != kEnd || m[1] != qb::device::kSysExManufacturerId)
        return std::nullopt;
    if (std::any_of(m.begin() + 1, m.end() - 1, [](std::uint8_t b) { return b >= 0x80; }))
        return std::nullopt;
    const std::uint8_t status = m[2];
    if ((status & 0x0F) != 0) // addressed to another device number
        return std::nullopt;
    // Must come before the model test, as a bulk message has part of its count at index 4.
    if ((status & 0xF0) == kClassBulk)
        return parseBulkDump(m);
    if (m[3] != qb::device::kSysExModelId1 || m[4] != qb::device::kSysExModelId2)
        return std::nullopt;
    const auto body = m.subspan(5, n - 6);
    switch (status & 0xF0) {
    case kClassChange:
        return parseChange(body);
    case kClassRequest:
        return parseQuery(body);
    case kClassDumpRequest:
        if (is(body, { 0x01, 0x01 }, 7)) {
            Request r;
            r.kind = RequestKind::DumpRequest;
            r.mode = decodeField32(&body[2]);
            return r;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Mirrors the 13-byte form that parseChange accepts, so the two must change together.
std::vector<std::uint8_t> parameterChangeMessage(
    std::uint16_t address, std::uint16_t channel, std::int32_t value, bool forced)
{
    auto out = header(kClassChange);
    out.push_back(0x01);
    out.push_back(forced ? 0x03 : 0x01);
    append(out, encodeField14(address));
    append(out, encodeField14(channel));
    append(out, encodeField32(static_cast<std::uint32_t>(value)));
    out.push_back(kEnd);
    return out;
}

// The lead byte 0x02 marks the form with an element index, for which parseChange has no case.
std::vector<std::uint8_t> elementChangeMessage(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t value)
{
    auto out = header(kClassChange);
    out.push_back(0x01);
    out.push_back(0x02);
    append(out, encodeField14(address));
    append(out, encodeField14(channel));
    append(out, encodeField14(index));
    append(out, encodeField32(static_cast<std::uint32_t>(value)));
    out.push_back(kEnd);
    return out;
}

std::vector<std::uint8_t> versionMessage(const std::array<std::string, 3>& versions)
{
    static constexpr const char* kLabels[] = { "BOOT", "MAIN", "SUB" };
    auto out = header(kClassChange);
    out.insert(out.end(), { 0x00, 0x70, 0x02, 0x00 });
    for (std::size_t e = 0; e < 3; ++e) {
        const std::string label = kLabels[e];
        for (std::size_t i = 0; i < 8; ++i)
            out.push_back(i < label.size() ? std::uint8_t(label[i]) : 0);
        // Seven characters and a terminator fill the eight text bytes.
        for (std::size_t i = 0; i < 8; ++i) {
            // Text beyond seven characters is cut, and a byte of 0x80 or above becomes a question
            // mark to keep the message valid.
            const unsigned char c = i < 7 && i < versions[e].size() ? versions[e][i] : 0;
            out.push_back(c < 0x80 ? c : '?');
        }
    }
    out.push_back(kEnd);
    return out;
}

std::vector<std::uint8_t> meterMessage(std::span<const std::int32_t> values)
{
    auto out = header(kClassChange);
    out.push_back(0x02);
    out.push_back(0x02);
    // Three groups carry the low 21 bits: 8169 is sent as 0, 63, 105.
    for (const std::int32_t v : values) {
        const auto u = static_cast<std::uint32_t>(v);
        out.push_back(std::uint8_t((u >> 14) & 0x7F));
        out.push_back(std::uint8_t((u >> 7) & 0x7F));
        out.push_back(std::uint8_t(u & 0x7F));
    }
    out.push_back(kEnd);
    return out;
}

std::vector<std::uint8_t> statusMessage(std::uint32_t word)
{
    auto out = header(kClassChange);
    out.insert(out.end(), { 0x03, 0x02, 0x01 });
    out.push_back(std::uint8_t((word >> 14) & 0x7F));
    out.push_back(std::uint8_t((word >> 7) & 0x7F));
    out.push_back(std::uint8_t(word & 0x7F));
    out.push_back(kEnd);
    return out;
}

std::optional<std::vector<std::uint8_t>> bulkDumpMessage(
    std::uint32_t mode, std::span<const std::uint8_t> blob)
{
    const auto packed = pack7(blob);
    const std::size_t count = packed.size() + 7;
    // The count field limits the packed data to 16376 bytes, or 2047 groups, which is a blob of at
    // most 14329 bytes. An empty blob is refused too, in line with the minimum in parseBulkDump.
    if (blob.empty() || count > kMaxCount)
        return std::nullopt;
    std::vector<std::uint8_t> out { kStart, qb::device::kSysExManufacturerId, kClassBulk,
        qb::device::kSysExModelId1, std::uint8_t((count >> 7) & 0x7F), std::uint8_t(count & 0x7F),
        qb::device::kSysExModelId2, 0x01, 0x01 };
    append(out, encodeField32(mode));
    out.insert(out.end(), packed.begin(), packed.end());
    // Summed from the first 0x01 byte and before the checksum itself is added, the same span that
    // parseBulkDump verifies.
    out.push_back(checksum7(std::span(out).subspan(7)));
    out.push_back(kEnd);
    return out;
}

} // namespace qb::devsim
