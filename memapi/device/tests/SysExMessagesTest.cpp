/*
 * Checks the exact bytes built for outgoing commands and bulk dumps, and that input which cannot
 * be framed is refused. Table rows pass through buildCommandMessage or buildBulkDump, and the
 * result is compared with bytes written out by hand or worked out from the framing. Both kinds of
 * message start with 0xF0, end with 0xF7 and keep each byte between them below 0x80. Dumps also
 * carry a length count, a payload packed 7 bytes into 8 and a checksum, which are decoded here
 * with code separate from the encoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "device/DeviceConstants.h"
#include "memapi/device/DeviceCommand.h"
#include "memapi/device/SysExMessages.h"

namespace qb::mem {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMfr = qb::device::kSysExManufacturerId;
constexpr uint8_t kId1 = qb::device::kSysExModelId1;
constexpr uint8_t kId2 = qb::device::kSysExModelId2;

struct MessageCase {
    const char* name;
    uint32_t type;
    // Order is address, channel, value, flags; flag 4 makes a change forced. Effect commands reuse
    // the fields: channel and value go out as the third field and the effect type, and flags as
    // the insert point.
    ParamCommandData params;
    std::string text; // payload bytes of type 11
    // The meaning depends on the type: the number of text bytes for kCmdText, but the value itself
    // for kCmdStatusCommand.
    int32_t length;
    uint8_t messageClass;
    // Fields wider than seven bits go out in 7-bit groups, highest first. Address 0x4001 becomes
    // 01 00 01, and the value 0x12345678 becomes 01 11 51 2C 78.
    Bytes body; // after the five header bytes, up to and including 0xF7
    // Stated apart from body, so a byte left out of both the builder and the table row is still
    // noticed.
    size_t size; // the message length the device expects
};
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

// The device's messages, byte by byte.
const MessageCase kMessages[] = {
    { "ParamChangeNegativeValue", kCmdParamChange, { 2, 1, -1, 0 }, "", 0, 0x10,
        { 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7 }, 19 },
    { "ParamChangeForcedDiffersInSeventhByte", kCmdParamChange, { 2, 1, -1, 4 }, "", 0, 0x10,
        { 0x01, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7 }, 19 },
    { "AddressTopBitsInFirstByte", kCmdParamChange, { 0x4001, 0, 0, 0 }, "", 0, 0x10,
        { 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 }, 19 },
    { "AllChannelsAndWideValue", kCmdParamChange, { 5, 0xFFFF, 0x12345678, 0 }, "", 0, 0x10,
        { 0x01, 0x01, 0x00, 0x00, 0x05, 0x03, 0x7F, 0x7F, 0x01, 0x11, 0x51, 0x2C, 0x78, 0xF7 }, 19 },
    { "StoreIsStatusRequestOne", kCmdStore, {}, "", 0, 0x30, { 0x03, 0x02, 0x01, 0x00, 0x00, 0x01, 0xF7 },
        12 },
    { "DumpRequestScene", kCmdDumpRequestScene, {}, "", 0, 0x20,
        { 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7 }, 13 },
    { "MeterStart", kCmdMeterStart, {}, "", 0, 0x30, { 0x02, 0x02, 0x32, 0x7F, 0xF7 }, 10 },
    { "MeterStopDiffersInNinthByte", kCmdMeterStop, {}, "", 0, 0x30, { 0x02, 0x02, 0x32, 0x00, 0xF7 }, 10 },
    { "StatusRequestTwo", kCmdStatusRequest, {}, "", 0, 0x30, { 0x03, 0x02, 0x01, 0x00, 0x00, 0x02, 0xF7 },
        12 },
    { "DumpRequestMorph", kCmdDumpRequestMorph, {}, "", 0, 0x20,
        { 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0xF7 }, 13 },
    { "VersionRequest", kCmdVersionRequest, {}, "", 0, 0x30, { 0x00, 0x70, 0x02, 0xF7 }, 9 },
    { "ParamRequestWithoutValue", kCmdParamRequest, { 0x81, 3, 99, 1 }, "", 0, 0x30,
        { 0x01, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x03, 0xF7 }, 14 },
    { "EditorTextLineFeedAsZero", kCmdText, {}, std::string("EDITOR\n1.0.1", 13), 13, 0x10,
        { 0x00, 0x01, 'E', 'D', 'I', 'T', 'O', 'R', 0x00, '1', '.', '0', '.', '1', 0x00, 0xF7 }, 21 },
    { "DumpRequestAll", kCmdDumpRequestAll, {}, "", 0, 0x20,
        { 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0xF7 }, 13 },
    { "StatusCommandValueFromLength", kCmdStatusCommand, {}, "", 1, 0x10, { 0x03, 0x09, 0x01, 0x01, 0xF7 },
        10 },
    { "EffectInsert", kCmdEffectInsert, { 0, 3, 2, 1 }, "", 0, 0x10,
        { 0x03, 0x08, 0x01, 0x02, 0x00, 0x00, 0x03, 0x01, 0xF7 }, 14 },
    { "EffectRemove", kCmdEffectRemove, { 0, 2, 4, 0 }, "", 0, 0x10,
        { 0x03, 0x08, 0x02, 0x04, 0x00, 0x00, 0x02, 0xF7 }, 13 },
};

// Returns a pointer into the case itself, so the case must outlive the call that uses it. Commands
// without a payload get null, which the builder has to accept for them.
const void* payloadOf(const MessageCase& c)
{
    if (commandHasParams(c.type))
        return &c.params;
    return c.type == kCmdText ? c.text.data() : nullptr;
}

class SysExMessageTest : public testing::TestWithParam<MessageCase> { };

TEST_P(SysExMessageTest, BuildsTheDeviceBytes)
{
    const MessageCase& c = GetParam();
    Bytes expected { 0xF0, kMfr, c.messageClass, kId1, kId2 };
    expected.insert(expected.end(), c.body.begin(), c.body.end());

    Bytes out;
    ASSERT_TRUE(sysex::buildCommandMessage(c.type, payloadOf(c), c.length, out));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.size(), c.size);
    // First and last byte are left out because they are 0xF0 and 0xF7. In between, a byte of 0x80
    // or more would be taken for a MIDI status byte and break up the message.
    for (size_t i = 1; i + 1 < out.size(); ++i)
        EXPECT_LT(out[i], 0x80) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Commands, SysExMessageTest, testing::ValuesIn(kMessages),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    uint32_t type;
    // When false, the builder gets a null pointer whatever params and text contain.
    bool withPayload;
    ParamCommandData params;
    // The row with an end byte splits its literal after \xF7, because a B directly behind it would
    // be read as another hex digit of the escape.
    std::string text;
    // For kCmdStatusCommand this is the value under test: 0x80 is the first that no longer fits in
    // seven bits.
    int32_t length;
};
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Nothing is built for these: the caller learns it from the result, and no byte of 0x80 or
// more ever lands inside a message.
const RefusedCase kRefused[] = {
    { "SceneBlobHasNoMessageOfItsOwn", kCmdSceneBlob, true, {}, "abcd", 4 },
    { "MorphBlobHasNoMessageOfItsOwn", kCmdMorphBlob, true, {}, "abcd", 4 },
    { "UnknownType", kCmdCount, false, {}, "", 0 },
    { "ParamChangeWithoutPayload", kCmdParamChange, false, {}, "", 0 },
    { "ParamRequestWithoutPayload", kCmdParamRequest, false, {}, "", 0 },
    { "TextWithoutPayload", kCmdText, false, {}, "", 3 },
    { "EffectInsertWithoutPayload", kCmdEffectInsert, false, {}, "", 0 },
    { "EffectRemoveWithoutPayload", kCmdEffectRemove, false, {}, "", 0 },
    { "EffectType0x80", kCmdEffectInsert, true, { 0, 0, 0x80, 0 }, "", 0 },
    { "EffectTypeNegative", kCmdEffectRemove, true, { 0, 0, -1, 0 }, "", 0 },
    { "InsertPoint0x80", kCmdEffectInsert, true, { 0, 0, 1, 0x80 }, "", 0 },
    { "StatusValue0x80", kCmdStatusCommand, false, {}, "", 0x80 },
    { "StatusValueNegative", kCmdStatusCommand, false, {}, "", -1 },
    { "TextWithEndByte", kCmdText, true, {},
        "A\xF7"
        "B",
        3 },
};

class SysExRefusedTest : public testing::TestWithParam<RefusedCase> { };

TEST_P(SysExRefusedTest, BuildsNothing)
{
    const RefusedCase& c = GetParam();
    const void* payload = nullptr;
    if (c.withPayload)
        payload = commandHasParams(c.type) ? static_cast<const void*>(&c.params) : c.text.data();
    // Starts out filled, so the final check shows that a refusal empties the buffer and leaves no
    // old bytes that could be sent by mistake.
    Bytes out { 1, 2, 3 };
    EXPECT_FALSE(sysex::buildCommandMessage(c.type, payload, c.length, out));
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, SysExRefusedTest, testing::ValuesIn(kRefused),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---- bulk dumps

// Inverse of the 8-to-7 packing, written apart from the encoder.
Bytes unpack(const uint8_t* packed, size_t n)
{
    Bytes out;
    for (size_t g = 0; g + 8 <= n; g += 8)
        for (size_t k = 0; k < 7; ++k)
            out.push_back(static_cast<uint8_t>(packed[g + k] | (((packed[g + 7] >> (6 - k)) & 1) << 7)));
    return out;
}

TEST(BulkDump, SevenByteBlobIsTwentyFourBytes)
{
    // The count 00 0F is 15: seven fixed bytes and eight packed ones. These add up to 408, which
    // is 24 above a multiple of 128, so the checksum is 104, or 0x68.
    const Bytes blob { 0x81, 0x02, 0xFF, 0x7F, 0x80, 0x00, 0x40 };
    // Top bits of bytes 1, 3 and 5 land in bits 6, 4 and 2 of the eighth byte (0x54); the
    // checksum makes bytes 7 to 22 sum to a multiple of 128.
    const Bytes expected { 0xF0, kMfr, 0x00, kId1, 0x00, 0x0F, kId2, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x01, 0x02, 0x7F, 0x7F, 0x00, 0x00, 0x40, 0x54, 0x68, 0xF7 };
    Bytes out;
    ASSERT_TRUE(sysex::buildBulkDump(blob.data(), 7, sysex::kDumpScene, out));
    EXPECT_EQ(out, expected);
}

struct DumpCase {
    const char* name;
    uint32_t length;
    uint32_t mode;
    // Length divided by seven, rounded up, times eight: 2056 bytes need 294 groups and so 2352
    // packed bytes.
    uint32_t packed; // P
};
void PrintTo(const DumpCase& c, std::ostream* os)
{
    *os << c.name;
}

// The last row fills the count field: 16376 packed bytes and 7 more are 16383, the most that two
// 7-bit bytes can hold. One more group would overflow it.
const DumpCase kDumps[] = {
    { "EightBytesPackIntoSixteen", 8, sysex::kDumpScene, 16 },
    { "SceneBlob2888", 2888, sysex::kDumpScene, 3304 },
    { "MorphTableMode2", 2056, sysex::kDumpMorphTable, 2352 },
    { "LargestBlobTheCountAllows", sysex::kMaxDumpBlob, sysex::kDumpScene, 16376 },
};

class BulkDumpTest : public testing::TestWithParam<DumpCase> { };

TEST_P(BulkDumpTest, FramesPacksAndChecksums)
{
    const DumpCase& c = GetParam();
    Bytes blob(c.length);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 37 + 11); // every top-bit pattern occurs

    Bytes out;
    ASSERT_TRUE(sysex::buildBulkDump(blob.data(), c.length, c.mode, out));
    // The 16 extra bytes are the 14 of the head, the checksum and the closing 0xF7.
    ASSERT_EQ(out.size(), c.packed + 16);
    // The count covers bytes 7 to 13 of the head and the packed data, but not the checksum. For
    // 2888 bytes it is 3311, sent as 19 6F in hex.
    const uint32_t count = c.packed + 7;
    const Bytes head { 0xF0, kMfr, 0x00, kId1, static_cast<uint8_t>(count >> 7),
        static_cast<uint8_t>(count & 0x7F), kId2, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
        static_cast<uint8_t>(c.mode) };
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), head);
    EXPECT_EQ(out.back(), 0xF7);

    unsigned sum = 0;
    // The range includes the checksum byte, which is what brings the sum to a multiple of 128.
    for (size_t i = 7; i < out.size() - 1; ++i)
        sum += out[i];
    EXPECT_EQ(sum % 128, 0u) << "checksum";
    for (size_t i = 1; i + 1 < out.size(); ++i)
        ASSERT_LT(out[i], 0x80) << "byte " << i;

    Bytes unpacked = unpack(out.data() + 14, c.packed);
    // Must stop the test on failure, since std::equal below would otherwise read past the end of
    // the shorter buffer.
    ASSERT_GE(unpacked.size(), blob.size());
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), unpacked.begin()));
    // The last group is filled up with zeros, three of them for the 2888-byte blob.
    EXPECT_TRUE(std::all_of(unpacked.begin() + c.length, unpacked.end(), [](uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Blobs, BulkDumpTest, testing::ValuesIn(kDumps),
    [](const testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

TEST(BulkDump, RefusesWhatTheFramingCannotCarry)
{
    // The buffer really has the extra byte, so the first call is refused for its length alone. The
    // second call has valid data but length zero, and the third a valid length but null data.
    Bytes blob(sysex::kMaxDumpBlob + 1, 0x55);
    Bytes out;
    EXPECT_FALSE(sysex::buildBulkDump(blob.data(), sysex::kMaxDumpBlob + 1, sysex::kDumpScene, out));
    EXPECT_FALSE(sysex::buildBulkDump(blob.data(), 0, sysex::kDumpScene, out));
    EXPECT_FALSE(sysex::buildBulkDump(nullptr, 7, sysex::kDumpScene, out));
    // Checked once after all three calls: none of them may leave a partly built dump behind.
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace qb::mem
