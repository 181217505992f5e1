/*
 * Turns a command type and its payload into the bytes of one device message. buildCommandMessage
 * picks a builder by type, and each builder writes a header, the fields split into 7-bit groups,
 * and the end byte. Blobs take buildBulkDump instead, which adds a byte count and a checksum. Both
 * entry points clear the output first and the builders check their input before appending, so a
 * false return leaves it empty.
 */
#include "memapi/device/SysExMessages.h"

#include <cstring>

#include "device/DeviceConstants.h"
#include "memapi/device/DeviceCommand.h"

namespace qb::mem::sysex {

namespace {

void appendHeader(std::vector<uint8_t>& out, uint8_t messageClass)
{
    out.insert(out.end(),
        { kStart, qb::device::kSysExManufacturerId, messageClass, qb::device::kSysExModelId1,
            qb::device::kSysExModelId2 });
}

// The payload must hold a whole ParamCommandData, since no length is checked here. Copying it out
// lets the caller pass a pointer of any alignment.
ParamCommandData readParams(const void* payload)
{
    ParamCommandData p;
    std::memcpy(&p, payload, sizeof p);
    return p;
}

void buildParamChange(const ParamCommandData& p, std::vector<uint8_t>& out)
{
    appendHeader(out, kClassParamChange);
    out.push_back(0x01);
    // Only whether flags is zero reaches the device, not its value.
    out.push_back(p.flags == 0 ? 0x01 : 0x03);
    appendEncode14Bit(out, p.address);
    appendEncode14Bit(out, p.channel);
    // Negative values travel as their two's complement bits: -1 becomes 0F 7F 7F 7F 7F.
    appendEncode32Bit(out, static_cast<uint32_t>(p.value));
    out.push_back(kEnd);
}

void buildStatusRequest(uint16_t item, std::vector<uint8_t>& out)
{
    appendHeader(out, kClassRequest);
    out.insert(out.end(), { 0x03, 0x02, 0x01 });
    appendEncode14Bit(out, item);
    out.push_back(kEnd);
}

void buildDumpRequest(uint32_t mode, std::vector<uint8_t>& out)
{
    appendHeader(out, kClassDumpRequest);
    out.insert(out.end(), { 0x01, 0x01 });
    appendEncode32Bit(out, mode);
    out.push_back(kEnd);
}

void buildMeterRequest(bool on, std::vector<uint8_t>& out)
{
    appendHeader(out, kClassRequest);
    out.insert(out.end(), { 0x02, 0x02, 0x32, static_cast<uint8_t>(on ? 0x7F : 0x00), kEnd });
}

void buildVersionRequest(std::vector<uint8_t>& out)
{
    appendHeader(out, kClassRequest);
    out.insert(out.end(), { 0x00, 0x70, 0x02, kEnd });
}

void buildParamRequest(const ParamCommandData& p, std::vector<uint8_t>& out)
{
    appendHeader(out, kClassRequest);
    out.insert(out.end(), { 0x01, 0x01 });
    appendEncode14Bit(out, p.address);
    appendEncode14Bit(out, p.channel);
    out.push_back(kEnd);
}

// A byte of 0x80 or more inside the message would end or corrupt it on the device side.
bool buildText(const uint8_t* bytes, int32_t length, std::vector<uint8_t>& out)
{
    for (int32_t i = 0; i < length; ++i)
        if (bytes[i] >= 0x80)
            return false;
    appendHeader(out, kClassParamChange);
    out.insert(out.end(), { 0x00, 0x01 });
    // A newline goes out as 0x00, so "A\nB" becomes 41 00 42. Length 0 gives a valid message
    // without text.
    for (int32_t i = 0; i < length; ++i)
        out.push_back(bytes[i] == '\n' ? 0x00 : bytes[i]);
    out.push_back(kEnd);
    return true;
}

bool buildStatusCommand(int32_t value, std::vector<uint8_t>& out)
{
    if (value < 0 || value >= 0x80)
        return false;
    appendHeader(out, kClassParamChange);
    out.insert(out.end(), { 0x03, 0x09, 0x01, static_cast<uint8_t>(value), kEnd });
    return true;
}

bool buildEffectChange(const ParamCommandData& p, bool insert, std::vector<uint8_t>& out)
{
    // The value and flags each go out as one raw byte, so they must fit 7 bits. Flags are sent
    // only for an insert, so a removal ignores them.
    if (p.value < 0 || p.value >= 0x80 || (insert && p.flags >= 0x80))
        return false;
    appendHeader(out, kClassParamChange);
    out.insert(
        out.end(), { 0x03, 0x08, static_cast<uint8_t>(insert ? 0x01 : 0x02), static_cast<uint8_t>(p.value) });
    appendEncode14Bit(out, p.channel);
    if (insert)
        out.push_back(static_cast<uint8_t>(p.flags));
    out.push_back(kEnd);
    return true;
}

} // namespace

// Three bytes of 2, 7 and 7 bits, high part first, so all 16 bits of v survive: 300 becomes 00 02
// 2C.
void appendEncode14Bit(std::vector<uint8_t>& out, uint16_t v)
{
    out.insert(out.end(),
        { static_cast<uint8_t>((v >> 14) & 0x03), static_cast<uint8_t>((v >> 7) & 0x7F),
            static_cast<uint8_t>(v & 0x7F) });
}

void appendEncode32Bit(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(),
        { static_cast<uint8_t>((v >> 28) & 0x0F), static_cast<uint8_t>((v >> 21) & 0x7F),
            static_cast<uint8_t>((v >> 14) & 0x7F), static_cast<uint8_t>((v >> 7) & 0x7F),
            static_cast<uint8_t>(v & 0x7F) });
}

// Each group of seven bytes becomes eight: the low 7 bits of each, then one byte collecting their
// top bits, the first byte's in bit 6. A short last group is filled with zeros, so 81 02 becomes
// 01 02 00 00 00 00 00 40. The receiver needs the original length from elsewhere to drop the
// filling.
void appendPacked(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n)
{
    out.reserve(out.size() + packedSize(n));
    for (size_t group = 0; group < n; group += 7) {
        uint8_t topBits = 0;
        for (size_t k = 0; k < 7; ++k) {
            const uint8_t b = group + k < n ? bytes[group + k] : 0;
            out.push_back(b & 0x7F);
            topBits |= static_cast<uint8_t>((b >> 7) << (6 - k));
        }
        out.push_back(topBits);
    }
}

bool buildCommandMessage(uint32_t type, const void* payload, int32_t length, std::vector<uint8_t>& out)
{
    out.clear();
    // Tested before the switch because readParams copies from the pointer unconditionally. Text
    // needs a pointer even at length 0.
    if ((commandHasParams(type) || type == kCmdText) && payload == nullptr)
        return false;
    switch (type) {
    case kCmdParamChange:
        buildParamChange(readParams(payload), out);
        return true;
    case kCmdStore:
        buildStatusRequest(1, out);
        return true;
    case kCmdDumpRequestScene:
        buildDumpRequest(kDumpScene, out);
        return true;
    case kCmdMeterStart:
    case kCmdMeterStop:
        buildMeterRequest(type == kCmdMeterStart, out);
        return true;
    case kCmdStatusRequest:
        buildStatusRequest(2, out);
        return true;
    case kCmdDumpRequestMorph:
        buildDumpRequest(kDumpMorphTable, out);
        return true;
    case kCmdVersionRequest:
        buildVersionRequest(out);
        return true;
    case kCmdParamRequest:
        buildParamRequest(readParams(payload), out);
        return true;
    case kCmdText:
        return length >= 0 && buildText(static_cast<const uint8_t*>(payload), length, out);
    case kCmdDumpRequestAll:
        buildDumpRequest(kDumpAll, out);
        return true;
    case kCmdStatusCommand:
        // Here length is the value to send, 0 to 127, not a size; the payload is not read.
        return buildStatusCommand(length, out);
    case kCmdEffectInsert:
    case kCmdEffectRemove:
        return buildEffectChange(readParams(payload), type == kCmdEffectInsert, out);
    default: // the blobs go through buildBulkDump; unknown types have no message
        return false;
    }
}

bool buildBulkDump(const uint8_t* blob, uint32_t length, uint32_t mode, std::vector<uint8_t>& out)
{
    out.clear();
    if (blob == nullptr || length == 0 || length > kMaxDumpBlob)
        return false;
    // Counts the bytes from index 7 up to the checksum: two fixed bytes, five of mode and the
    // packed blob. A blob packed to 8 bytes gives 15, sent as 00 0F. Two 7-bit bytes hold at most
    // 16383, which kMaxDumpBlob must respect.
    const auto count = static_cast<uint32_t>(packedSize(length) + 7);
    out.reserve(packedSize(length) + 16);
    // Written out instead of using appendHeader because the count sits between the two model id
    // bytes.
    out.insert(out.end(),
        { kStart, qb::device::kSysExManufacturerId, kClassBulkDump, qb::device::kSysExModelId1,
            static_cast<uint8_t>((count >> 7) & 0x7F), static_cast<uint8_t>(count & 0x7F),
            qb::device::kSysExModelId2, 0x01, 0x01 });
    appendEncode32Bit(out, mode);
    appendPacked(out, blob, length);
    // The sum covers the same bytes as the count, so a change to the fields before index 7 must
    // move both.
    uint32_t sum = 0;
    for (size_t i = 7; i < out.size(); ++i)
        sum += out[i];
    // Chosen so that sum plus checksum is a multiple of 128: a sum of 300 gives 84, together 384.
    out.push_back(static_cast<uint8_t>((0u - sum) & 0x7F));
    out.push_back(kEnd);
    return true;
}

} // namespace qb::mem::sysex
