/*
 * Decodes complete messages from the device and passes the results to memory, the meter observer
 * or the status observer, on the calling thread. handleMessage() strips the start byte and
 * manufacturer id, then chooses between the device's own messages and bulk dumps; the offsets in
 * the functions after it count from there. Malformed messages are dropped without a report, and a
 * null receiver switches off its share of the work.
 */
#include "memapi/device/MidiSysExParser.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceConstants.h"
#include "memapi/device/SysExMessages.h"
#include "text/CodePage.h"

namespace qb::mem {

namespace {

constexpr uint8_t kCategoryVersions = 0;
constexpr uint8_t kCategoryParameter = 1;
constexpr uint8_t kCategoryMeters = 2;
constexpr uint8_t kCategoryStatus = 3;

constexpr uint8_t kSubChange = 1;
constexpr uint8_t kSubIndexedChange = 2;
constexpr uint8_t kSubForcedChange = 3;
constexpr uint8_t kSubMeters = 2;
constexpr uint8_t kSubStatus = 2;

constexpr uint16_t kFlagForce = 4;

constexpr size_t kVersionEntries = 3;
constexpr size_t kVersionSkip = 8; // bytes before each text; their meaning is the device's
constexpr size_t kVersionText = 8;

// Dump framing after 0xF0 and the manufacturer id: status, model 1, count (2), model 2,
// 0x01 0x01, mode (5), then the packed data.
constexpr size_t kDumpHeader = 12;
constexpr size_t kDumpCountedHeader = 7; // the two 0x01 bytes and the mode

// The upper four bits alone decide, so a class matches with any lower four bits.
bool isDeviceClass(uint8_t status)
{
    const uint8_t cls = status & 0xF0;
    return cls == sysex::kClassParamChange || cls == sysex::kClassRequest;
}

std::optional<std::u16string> versionText(const uint8_t* bytes, size_t length)
{
    const auto* end = std::find(bytes, bytes + length, uint8_t { 0 });
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes));
    if (text == "INF")
        return std::u16string(u"\u221E");
    if (text == "-INF")
        return std::u16string(u"-\u221E");
    return qb::text::codePageToUtf16(text);
}

} // namespace

MidiSysExParser::MidiSysExParser(IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status)
    : memory_(memory)
    , meters_(meters)
    , status_(status)
{
}

MidiSysExParser::Kind MidiSysExParser::kindOf(const uint8_t* bytes, size_t length)
{
    // Seven bytes reach just past the category to the one that follows it; anything shorter counts
    // as Other.
    if (length < 7 || bytes[0] != sysex::kStart || bytes[1] != qb::device::kSysExManufacturerId
        || !isDeviceClass(bytes[2]) || bytes[3] != qb::device::kSysExModelId1
        || bytes[4] != qb::device::kSysExModelId2)
        return Kind::Other;
    if (bytes[5] == kCategoryMeters)
        return Kind::Meters;
    return bytes[5] == kCategoryParameter ? Kind::ParameterChange : Kind::Other;
}

// Joins three 7-bit bytes, highest first: 0x01 0x00 0x05 is 16384 + 5 = 16389. A byte with its top
// bit set is no data byte, and out then stays untouched.
bool MidiSysExParser::decode21(const uint8_t* b, uint32_t& out)
{
    if ((b[0] | b[1] | b[2]) & 0x80)
        return false;
    out = ((uint32_t(b[0]) << 7 | b[1]) << 7) | b[2];
    return true;
}

bool MidiSysExParser::decode32(const uint8_t* b, uint32_t& out)
{
    if ((b[0] | b[1] | b[2] | b[3] | b[4]) & 0x80)
        return false;
    // Five 7-bit bytes hold 35 bits, so the upper three of the first fall away: 0x0F and four
    // times 0x7F give 0xFFFFFFFF, which a parameter value reads as -1.
    out = uint32_t(b[0]) << 28 | uint32_t(b[1]) << 21 | uint32_t(b[2]) << 14 | uint32_t(b[3]) << 7 | b[4];
    return true;
}

void MidiSysExParser::handleMessage(const uint8_t* bytes, size_t length)
{
    if (length < 2 || bytes[0] != sysex::kStart || bytes[1] != qb::device::kSysExManufacturerId)
        return;
    const uint8_t* rest = bytes + 2;
    const size_t n = length - 2;
    if (n >= 3 && isDeviceClass(rest[0]) && rest[1] == qb::device::kSysExModelId1
        && rest[2] == qb::device::kSysExModelId2)
        parseMessage(rest, n);
    else
        parseBulkDump(rest, n);
}

void MidiSysExParser::parseMessage(const uint8_t* p, size_t n)
{
    if (n < 4 || !isDeviceClass(p[0]) || p[1] != qb::device::kSysExModelId1
        || p[2] != qb::device::kSysExModelId2)
        return;
    const uint8_t category = p[3];
    // Version messages have no sub-category byte, so their data starts one byte earlier and they
    // leave before the length check below.
    if (category == kCategoryVersions) {
        parseVersions(p + 4, n - 4);
        return;
    }
    if (n < 5)
        return;
    const uint8_t sub = p[4];
    const uint8_t* data = p + 5;
    const size_t length = n - 5;
    switch (category) {
    case kCategoryParameter:
        if (const auto change = decodeParameterChange(p, n); change && memory_)
            memory_->setValue(
                change->address, change->channel, change->value, change->index, change->flags, false);
        break;
    case kCategoryMeters:
        if ((p[0] & 0xF0) == sysex::kClassParamChange && sub == kSubMeters)
            parseMeters(data, length);
        break;
    case kCategoryStatus:
        if (sub == kSubStatus && n != 5)
            parseStatus(data, length);
        break;
    default:
        break;
    }
}

void MidiSysExParser::parseVersions(const uint8_t* data, size_t length)
{
    if (!status_)
        return;
    if (length > 0 && data[length - 1] == sysex::kEnd)
        --length;
    if (length < 3)
        return;
    // The device's own header; any one of its three bytes identifies it.
    if (data[0] != 0x70 && data[1] != 0x02 && data[2] != 0x00)
        return;
    // With 8 bytes skipped before each, the texts start at 11, 27 and 43. pos stays at or below
    // length, so the unsigned subtractions cannot wrap.
    size_t pos = 3;
    std::optional<std::u16string> texts[kVersionEntries];
    try {
        for (auto& text : texts) {
            if (length - pos < kVersionSkip)
                break;
            pos += kVersionSkip;
            if (pos == length)
                break;
            // At most 8 bytes, ended by a zero or the message; we terminate the copy.
            const size_t take = std::min(kVersionText, length - pos);
            text = versionText(data + pos, take);
            pos += take;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    // Texts that did not arrive are passed as null. The pointers refer to locals and are valid
    // during the callback alone.
    const char16_t* pointers[kVersionEntries] {};
    for (size_t i = 0; i < kVersionEntries; ++i)
        pointers[i] = texts[i] ? texts[i]->c_str() : nullptr;
    status_->onStatusChanged(kMemStatusVersions, pointers, static_cast<int32_t>(sizeof pointers));
}

// Address, channel and index are 21-bit fields on the wire but 16-bit in the memory: a
// wider value names nothing here and must not wrap onto another parameter.
std::optional<MidiSysExParser::ParameterChange> MidiSysExParser::decodeParameterChange(
    const uint8_t* p, size_t n)
{
    if (n < 5 || p[3] != kCategoryParameter)
        return std::nullopt;
    const uint8_t sub = p[4];
    const uint8_t* data = p + 5;
    // The fields, then the closing 0xF7.
    const bool indexed = sub == kSubIndexedChange;
    // The length must match exactly: 3 address, 3 channel and 5 value bytes make 11, and an index
    // adds 3. With the five leading bytes and the closing one, that is 17 or 20.
    if ((sub != kSubChange && sub != kSubForcedChange && !indexed) || n != 5 + (indexed ? 14u : 11u) + 1)
        return std::nullopt;
    uint32_t address, channel, index = 0, value;
    // The largest field accepted is 0x03 0x7F 0x7F = 65535; 0x04 0x00 0x00 = 65536 is refused.
    if (!decode21(data, address) || !decode21(data + 3, channel) || (indexed && !decode21(data + 6, index))
        || !decode32(data + (indexed ? 9 : 6), value) || address > 0xFFFF || channel > 0xFFFF
        || index > 0xFFFF)
        return std::nullopt;
    return ParameterChange { static_cast<uint16_t>(address), static_cast<uint16_t>(channel),
        static_cast<uint16_t>(index), sub == kSubForcedChange ? kFlagForce : uint16_t(0),
        static_cast<int32_t>(value) };
}

void MidiSysExParser::parseMeters(const uint8_t* data, size_t length)
{
    if (!meters_ || length <= 1)
        return;
    // The closing 0xF7 is not part of a group.
    const size_t count = (length - 1) / 3;
    std::vector<int32_t> values;
    try {
        values.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        // One bad group discards the whole message, so the observer gets no partly filled list.
        if (!decode21(data + 3 * i, v))
            return;
        values[i] = static_cast<int32_t>(v);
    }
    meters_->onMeterValues(values.data(), static_cast<uint32_t>(count));
}

void MidiSysExParser::parseStatus(const uint8_t* data, size_t length)
{
    uint32_t word;
    if (!status_ || length < 4 || data[0] != 0x01 || !decode21(data + 1, word))
        return;
    // The last argument carries the word itself here, not a byte size as for the versions.
    status_->onStatusChanged(kMemStatusWord, nullptr, static_cast<int32_t>(word));
}

// Checks the framing and checksum before unpacking, so a damaged dump leaves memory as it was.
// True means that memory took the data with S_OK; other success codes count as failure.
bool MidiSysExParser::parseBulkDump(const uint8_t* p, size_t n)
{
    if (n <= 1 || !memory_)
        return false;
    // Below 0x10 a bulk dump; dump requests (0x2n) and everything else are not loaded.
    if (p[0] >= 0x10 || n < kDumpHeader)
        return false;
    uint32_t mode;
    if (p[1] != qb::device::kSysExModelId1 || ((p[2] | p[3]) & 0x80) || p[4] != qb::device::kSysExModelId2
        || p[5] != 0x01 || p[6] != 0x01 || !decode32(p + 7, mode))
        return false;
    // The count covers p[5] up to the checksum, leaving out five bytes before it and two after.
    // Two groups give count 7 + 16 = 23, n = 30 and the checksum at p[28].
    const size_t count = size_t(p[2]) << 7 | p[3];
    if (count < kDumpCountedHeader || count != n - 7)
        return false;
    const size_t groups = (count - kDumpCountedHeader) / 8;
    const size_t checksumAt = kDumpHeader + groups * 8;
    if (checksumAt >= n)
        return false;
    uint32_t sum = 0;
    for (size_t i = 5; i < checksumAt; ++i) {
        if (p[i] & 0x80)
            return false;
        sum += p[i];
    }
    // The checksum brings the low seven bits of the sum to zero: a sum of 0x1A5 has 0x25 there and
    // needs 0x5B.
    if (p[checksumAt] != ((0u - sum) & 0x7F))
        return false;
    if ((mode != sysex::kDumpScene && mode != sysex::kDumpAll) || groups == 0)
        return false;

    std::vector<uint8_t> blob;
    try {
        blob.resize(groups * 7);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each group of eight carries seven bytes without their top bits, then those bits in the
    // eighth, bit 6 for the first byte down to bit 0 for the seventh. A first byte 0x12 with top
    // bits 0x40 becomes 0x92.
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* group = p + kDumpHeader + g * 8;
        const uint8_t topBits = group[7];
        for (size_t k = 0; k < 7; ++k)
            blob[g * 7 + k] = static_cast<uint8_t>(group[k] | (((topBits >> (6 - k)) & 1) << 7));
    }
    const auto size = static_cast<uint32_t>(blob.size());
    const HRESULT hr = mode == sysex::kDumpScene ? memory_->setCurrentScene(blob.data(), size, 0)
                                                 : memory_->setAllData(blob.data(), size);
    return hr == S_OK;
}

} // namespace qb::mem
