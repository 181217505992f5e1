// The device's side of the system-exclusive protocol: what the QB318 understands from the host
// and the messages it sends back. Written from the message layouts alone, apart from the
// server's own encoder and parser, so that each checks the other.
//
// Every message is F0, manufacturer id, a status byte (class in the high nibble, device
// number 0 in the low one), the two model-id bytes (except bulk dumps) ... F7.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb::devsim {

// --- 7-bit field encodings ------------------------------------------------------------------------

// Three bytes, the top two bits of a 16-bit field first.
std::array<std::uint8_t, 3> encodeField14(std::uint16_t v);
// Five bytes, the top four bits first.
std::array<std::uint8_t, 5> encodeField32(std::uint32_t v);
// Three 7-bit bytes as a 21-bit number.
std::uint32_t decodeField21(const std::uint8_t* p);
// Five bytes as a 32-bit number (inverse of encodeField32).
std::uint32_t decodeField32(const std::uint8_t* p);

// 8-to-7 packing of bulk dumps: each group of seven bytes (the last padded with zeros) becomes
// the seven low parts and one byte of their top bits (first byte's at bit 6).
std::vector<std::uint8_t> pack7(std::span<const std::uint8_t> bytes);
// Unpacks whole groups of eight; a trailing partial group is not allowed (nothing returned).
std::optional<std::vector<std::uint8_t>> unpack7(std::span<const std::uint8_t> packed);
// Two's complement of the byte sum, masked to 7 bits.
std::uint8_t checksum7(std::span<const std::uint8_t> bytes);

// --- what the host sends ---------------------------------------------------------------------------

enum class RequestKind : std::uint8_t {
    ParameterChange, // address, channel, value; force for sub-category 3
    Text, // payload: the text bytes as sent (line feeds arrive as 0)
    StatusCommand, // value: the command byte
    InsertEffect, // effectType, channel, insertPoint
    RemoveEffect, // effectType, channel
    StatusRequest, // item
    Meters, // on
    VersionRequest,
    ParameterRequest, // address, channel
    DumpRequest, // mode
    BulkDump, // mode, payload: the unpacked blob
    Count
};

// Name of a kind for logs; "?" for Count.
const char* requestKindName(RequestKind kind);

struct Request {
    RequestKind kind = RequestKind::Count;
    std::uint16_t address = 0;
    std::uint16_t channel = 0;
    std::int32_t value = 0; // parameter value, or the status-command byte
    bool force = false;
    bool on = false;
    std::uint32_t item = 0; // status item
    std::uint32_t mode = 0; // dump mode
    std::uint8_t effectType = 0;
    std::uint8_t insertPoint = 0;
    std::vector<std::uint8_t> payload;
};

// One complete message, F0 to F7. Nothing for anything that is not a well-formed message of
// this device (other manufacturer, model or device number, wrong length, bad checksum).
std::optional<Request> parseRequest(std::span<const std::uint8_t> message);

// --- what the device sends -------------------------------------------------------------------------

// Sub-category 1 (plain) or 3 (forced) parameter change.
std::vector<std::uint8_t> parameterChangeMessage(
    std::uint16_t address, std::uint16_t channel, std::int32_t value, bool forced = false);
// Sub-category 2: one element of an array parameter.
std::vector<std::uint8_t> elementChangeMessage(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t value);
// Firmware versions: three texts of up to 7 characters (longer ones are cut), each after an
// eight-byte label field.
std::vector<std::uint8_t> versionMessage(const std::array<std::string, 3>& versions);
// Meter values, 21 bits each.
std::vector<std::uint8_t> meterMessage(std::span<const std::int32_t> values);
// Status word (21 bits).
std::vector<std::uint8_t> statusMessage(std::uint32_t word);
// Bulk dump of a blob; nothing when the blob is too large for the 14-bit count.
std::optional<std::vector<std::uint8_t>> bulkDumpMessage(
    std::uint32_t mode, std::span<const std::uint8_t> blob);

} // namespace qb::devsim
