// Outgoing system-exclusive messages of the device, built byte by byte. Pure functions: no
// state, no locks, callable on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "memapi/device/DeviceCommand.h"

namespace qb::mem::sysex {

inline constexpr uint8_t kStart = 0xF0;
inline constexpr uint8_t kEnd = 0xF7;
inline constexpr uint8_t kClassParamChange = 0x10;
inline constexpr uint8_t kClassDumpRequest = 0x20;
inline constexpr uint8_t kClassRequest = 0x30;
inline constexpr uint8_t kClassBulkDump = 0x00;

// Bulk-dump modes.
inline constexpr uint32_t kDumpScene = 1;
inline constexpr uint32_t kDumpMorphTable = 2;
inline constexpr uint32_t kDumpAll = 3;

// The dump's count field (two 7-bit bytes) limits the packed data: count = packed + 7.
inline constexpr uint32_t kMaxDumpCount = 16383;
inline constexpr uint32_t kMaxDumpBlob = (kMaxDumpCount - 7) / 8 * 7; // 14329 bytes

// Three bytes: (v >> 14) & 0x03, (v >> 7) & 0x7F, v & 0x7F.
void appendEncode14Bit(std::vector<uint8_t>& out, uint16_t v);
// Five bytes: bits 31..28, then four groups of 7 bits, most significant first.
void appendEncode32Bit(std::vector<uint8_t>& out, uint32_t v);

// 8 * ceil(n / 7): the size of n bytes packed into 7-bit bytes.
constexpr size_t packedSize(size_t n)
{
    return (n + 6) / 7 * 8;
}
// Appends n bytes packed in groups of seven (the last one zero-padded): the seven bytes with
// their top bit cleared, then a byte holding their top bits (first byte's bit in bit 6).
void appendPacked(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n);

// Builds the message of a queued command (see MemCommandType). False, with `out` empty,
// when the type has no message of its own (the blobs 2 and 7, unknown types), when a
// payload it needs is missing, or when a value would not fit its byte (effect type, insert
// point and the status-command value must be below 0x80; text bytes too). Throws
// std::bad_alloc only when memory runs out.
bool buildCommandMessage(uint32_t type, const void* payload, int32_t length, std::vector<uint8_t>& out);

// Frames a blob as a bulk dump of the given mode. False, with `out` empty, for no blob,
// length 0, or a blob longer than kMaxDumpBlob.
bool buildBulkDump(const uint8_t* blob, uint32_t length, uint32_t mode, std::vector<uint8_t>& out);

// True for the commands whose write is blocking or asynchronous as the caller asks (0, 4,
// 5, 13); every other message always goes out asynchronously.
constexpr bool commandFollowsCallerWriteMode(uint32_t type)
{
    return type == kCmdParamChange || type == kCmdMeterStart || type == kCmdMeterStop
        || type == kCmdStatusCommand;
}

} // namespace qb::mem::sysex
