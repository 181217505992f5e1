// The simulator's side of the protocol, checked against messages written out by hand from the
// message layouts (not produced by any encoder of the project).
#include "devsim/SysExCodec.h"
#include "devsim/SysExSplitter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace qb::devsim;
using Bytes = std::vector<std::uint8_t>;

// One host message and the request it must parse into. The cases fill the fields by position, so
// their order matters; a field left out keeps its default, and the test checks that default as
// well.
struct ParseCase {
    // Becomes part of the test name, so it must be unique and consist of letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    Bytes message;
    RequestKind kind;
    std::uint16_t address = 0;
    std::uint16_t channel = 0;
    std::int32_t value = 0;
    bool force = false;
    // The item for a status request and the mode for other kinds. One column is enough because no
    // case needs both.
    std::uint32_t itemOrMode = 0;
    bool on = false;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameterized cases run under the name Layouts/HostMessages. The plain tests further down
// that use HostMessages therefore form a suite of their own and do not need this class.
class HostMessages : public ::testing::TestWithParam<ParseCase> { };

TEST_P(HostMessages, ParseIntoTheRequestTheHostMeant)
{
    const ParseCase& c = GetParam();
    const auto r = parseRequest(c.message);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kind, c.kind) << requestKindName(r->kind);
    EXPECT_EQ(r->address, c.address);
    EXPECT_EQ(r->channel, c.channel);
    EXPECT_EQ(r->value, c.value);
    EXPECT_EQ(r->force, c.force);
    // For kinds that have no mode the expected value is 0, so the parser must also leave the
    // unused field alone.
    EXPECT_EQ(r->kind == RequestKind::StatusRequest ? r->item : r->mode, c.itemOrMode);
    EXPECT_EQ(r->on, c.on);
}

// F0 7D <class> 03 18 ... F7: the device's manufacturer and model bytes.
INSTANTIATE_TEST_SUITE_P(Layouts, HostMessages,
    ::testing::Values(ParseCase { "ChangeAddress2Channel1Minus1",
                          { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01,
                              0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7 },
                          RequestKind::ParameterChange, 2, 1, -1 },
        ParseCase { "ChangeWithFlagsIsForced",
            { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x01, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x0F, 0x7F, 0x7F,
                0x7F, 0x7F, 0xF7 },
            RequestKind::ParameterChange, 2, 1, -1, true },
        ParseCase { "ChangeAddress4001",
            { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x7F, 0x00, 0x00, 0x00,
                0x01, 0x23, 0xF7 },
            RequestKind::ParameterChange, 0x4001, 0xFF, 0xA3 },
        ParseCase { "StoreIsStatusItem1",
            { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x03, 0x02, 0x01, 0x00, 0x00, 0x01, 0xF7 },
            RequestKind::StatusRequest, 0, 0, 0, false, 1 },
        ParseCase { "StatusItem2", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x03, 0x02, 0x01, 0x00, 0x00, 0x02, 0xF7 },
            RequestKind::StatusRequest, 0, 0, 0, false, 2 },
        ParseCase { "SceneDumpRequest", { 0xF0, 0x7D, 0x20, 0x03, 0x18, 0x01, 0x01, 0, 0, 0, 0, 0x01, 0xF7 },
            RequestKind::DumpRequest, 0, 0, 0, false, 1 },
        ParseCase { "MorphDumpRequest", { 0xF0, 0x7D, 0x20, 0x03, 0x18, 0x01, 0x01, 0, 0, 0, 0, 0x02, 0xF7 },
            RequestKind::DumpRequest, 0, 0, 0, false, 2 },
        ParseCase { "AllDumpRequest", { 0xF0, 0x7D, 0x20, 0x03, 0x18, 0x01, 0x01, 0, 0, 0, 0, 0x03, 0xF7 },
            RequestKind::DumpRequest, 0, 0, 0, false, 3 },
        ParseCase { "MetersOn", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x02, 0x02, 0x32, 0x7F, 0xF7 },
            RequestKind::Meters, 0, 0, 0, false, 0, true },
        ParseCase { "MetersOff", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x02, 0x02, 0x32, 0x00, 0xF7 },
            RequestKind::Meters },
        ParseCase { "Versions", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x00, 0x70, 0x02, 0xF7 },
            RequestKind::VersionRequest },
        ParseCase { "ParameterRequest",
            { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x01, 0x01, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00, 0xF7 },
            RequestKind::ParameterRequest, 51, 0 },
        ParseCase { "EditorMode1", { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x03, 0x09, 0x01, 0x01, 0xF7 },
            RequestKind::StatusCommand, 0, 0, 1 },
        ParseCase { "InsertStripOnChannel2Post",
            { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x03, 0x08, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0xF7 },
            RequestKind::InsertEffect, 0, 2 },
        ParseCase { "RemoveGuitarFromChannel3",
            { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x03, 0x08, 0x02, 0x01, 0x00, 0x00, 0x03, 0xF7 },
            RequestKind::RemoveEffect, 0, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostMessages, TextKeepsItsBytesWithTheLineFeedAsZero)
{
    // "EDITOR\n1.0.1" and its terminator: 21 bytes on the wire.
    const Bytes m { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x00, 0x01, 'E', 'D', 'I', 'T', 'O', 'R', 0x00, '1', '.',
        '0', '.', '1', 0x00, 0xF7 };
    // Guards the hand-written bytes: five of frame, two of category, 13 of text and the final F7.
    ASSERT_EQ(m.size(), 21u);
    const auto r = parseRequest(m);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kind, RequestKind::Text);
    // The payload starts after the two category bytes and ends before F7. The terminating zero is
    // kept, and the zero in the middle is not turned back into a line feed.
    EXPECT_EQ(r->payload, (Bytes { 'E', 'D', 'I', 'T', 'O', 'R', 0, '1', '.', '0', '.', '1', 0 }));
}

// Covers the two fields ParseCase has no column for. Byte 8 is the effect type, bytes 9 to 11 end
// in the channel and byte 12 is the insert point.
TEST(HostMessages, EffectBytesCarryTypeAndInsertPoint)
{
    const auto r = parseRequest(
        Bytes { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x03, 0x08, 0x01, 0x01, 0x00, 0x00, 0x03, 0x00, 0xF7 });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->effectType, 1);
    EXPECT_EQ(r->channel, 3);
    EXPECT_EQ(r->insertPoint, 0);
}

// A message the parser must refuse. No reason is recorded beyond the name, because parseRequest
// reports only that there is no request.
struct RejectCase {
    const char* name;
    Bytes message;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

class ForeignMessages : public ::testing::TestWithParam<RejectCase> { };

// An empty result is the parser's whole answer to a message it does not accept, whether it is
// meant for another device or is damaged.
TEST_P(ForeignMessages, AreIgnored)
{
    EXPECT_FALSE(parseRequest(GetParam().message).has_value());
}

// Several cases are the version request that is accepted above with one thing changed, so just
// that byte can cause the refusal. For the bulk cases the bytes summed are 01, 01 and 01 among
// zeros, 3 in all, so the right checksum is 0x80 - 3 = 0x7D; the last case has 0x7C and a correct
// count.
INSTANTIATE_TEST_SUITE_P(Layouts, ForeignMessages,
    ::testing::Values(
        RejectCase { "OtherManufacturer", { 0xF0, 0x43, 0x30, 0x03, 0x18, 0x00, 0x70, 0x02, 0xF7 } },
        RejectCase { "OtherDeviceNumber", { 0xF0, 0x7D, 0x31, 0x03, 0x18, 0x00, 0x70, 0x02, 0xF7 } },
        RejectCase { "OtherModel", { 0xF0, 0x7D, 0x30, 0x03, 0x19, 0x00, 0x70, 0x02, 0xF7 } },
        RejectCase { "ChangeOneByteShort",
            { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x0F, 0x7F, 0x7F,
                0x7F, 0xF7 } },
        RejectCase { "HighByteInside", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x00, 0xF0, 0x02, 0xF7 } },
        RejectCase {
            "MeterSwitchNeitherOnNorOff", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x02, 0x02, 0x32, 0x40, 0xF7 } },
        RejectCase { "NoEnd", { 0xF0, 0x7D, 0x30, 0x03, 0x18, 0x00, 0x70, 0x02 } },
        RejectCase { "UnknownClass", { 0xF0, 0x7D, 0x40, 0x03, 0x18, 0x00, 0x70, 0x02, 0xF7 } },
        // A seven-byte blob of zeros: C = 15, but one packed byte is missing.
        RejectCase { "BulkCountMismatch",
            { 0xF0, 0x7D, 0x00, 0x03, 0x00, 0x0F, 0x18, 0x01, 0x01, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x7D,
                0xF7 } },
        RejectCase { "BulkBadChecksum",
            { 0xF0, 0x7D, 0x00, 0x03, 0x00, 0x0F, 0x18, 0x01, 0x01, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                0x7C, 0xF7 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BulkDump, SevenBytesPackIntoOneGroupAndTheDumpIs24Bytes)
{
    // Only the first and the last byte have their top bit set, so the eighth packed byte has bits
    // 6 and 0 set: 0x41.
    const Bytes blob { 0x80, 1, 2, 3, 4, 5, 0xFF };
    EXPECT_EQ(pack7(blob), (Bytes { 0, 1, 2, 3, 4, 5, 0x7F, 0x41 }));
    // An eighth byte starts a second group, which is filled up to its full eight bytes.
    EXPECT_EQ(pack7(Bytes(8, 0x80)).size(), 16u);
    const auto m = bulkDumpMessage(1, blob);
    ASSERT_TRUE(m.has_value());
    // 14 bytes of header including the mode, one group of eight, the checksum and F7.
    ASSERT_EQ(m->size(), 24u);
    EXPECT_EQ((*m)[4], 0x00);
    EXPECT_EQ((*m)[5], 15); // C = P + 7
    unsigned sum = 0;
    for (std::size_t i = 7; i < m->size() - 1; ++i)
        sum += (*m)[i];
    EXPECT_EQ(sum & 0x7F, 0u); // the checksum makes the sum of bytes 7..13+P+1 vanish
    const auto back = parseRequest(*m);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind, RequestKind::BulkDump);
    EXPECT_EQ(back->mode, 1u);
    // Equal without any padding because the blob is exactly one group long.
    EXPECT_EQ(back->payload, blob);
}

// The count has two 7-bit bytes, so it ends at 16383. 2047 groups of seven pack into 16376 bytes,
// and with the 7 added the count is exactly 16383. One more blob byte opens another group and
// takes it to 16391, so no message is made.
TEST(BulkDump, TooLargeForTheCountIsNotSent)
{
    EXPECT_FALSE(bulkDumpMessage(3, Bytes(7 * 2047 + 1, 0)).has_value());
    EXPECT_TRUE(bulkDumpMessage(3, Bytes(7 * 2047, 0)).has_value());
}

TEST(DeviceMessages, StatusWord5IsTheBytesTheServerExpects)
{
    // The same layout as a host's status request, but with class 0x10 instead of 0x30 and the
    // status word in place of the item.
    EXPECT_EQ(
        statusMessage(5), (Bytes { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x03, 0x02, 0x01, 0x00, 0x00, 0x05, 0xF7 }));
}

TEST(DeviceMessages, ParameterChangesUseSubCategories1To3)
{
    // A 32-bit value is cut into five 7-bit bytes, highest first. The first byte holds only the
    // top four bits, so -1 is 0F 7F 7F 7F 7F.
    EXPECT_EQ(parameterChangeMessage(2, 1, -1),
        (Bytes { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x0F, 0x7F,
            0x7F, 0x7F, 0x7F, 0xF7 }));
    // The forced form differs in its sub-category, 03 instead of 01, which the parser reads back
    // as the force flag.
    EXPECT_EQ(parameterChangeMessage(2, 1, -1, true)[6], 0x03);
    // An element change puts a three-byte index between channel and value, which makes it 22 bytes
    // long instead of 19. Index 300 is 2 * 128 + 44, so 00 02 2C.
    EXPECT_EQ(elementChangeMessage(65, 3, 300, 66),
        (Bytes { 0xF0, 0x7D, 0x10, 0x03, 0x18, 0x01, 0x02, 0x00, 0x00, 0x41, 0x00, 0x00, 0x03, 0x00, 0x02,
            0x2C, 0x00, 0x00, 0x00, 0x00, 0x42, 0xF7 }));
}

TEST(DeviceMessages, MeterValuesAreThreeBytesEach)
{
    const std::int32_t values[] = { 8169, 0, 8191, 102 };
    const Bytes m = meterMessage(values);
    // After F0 and the id: status, model (2), category, sub-category, 12 data bytes, F7.
    ASSERT_EQ(m.size() - 2, 5u + 12u + 1u);
    EXPECT_EQ(Bytes(m.begin() + 5, m.begin() + 7), (Bytes { 0x02, 0x02 }));
    // 8169 is 63 * 128 + 105, so its three bytes are 00 3F 69.
    EXPECT_EQ(Bytes(m.begin() + 7, m.begin() + 10), (Bytes { 0x00, 0x3F, 0x69 }));
    // The third value starts at 7 + 2 * 3 = 13. 8191 is the largest level the simulator test
    // accepts.
    EXPECT_EQ(Bytes(m.begin() + 13, m.begin() + 16), (Bytes { 0x00, 0x3F, 0x7F }));
}

TEST(DeviceMessages, VersionTextsSitAfterTheHeaderAndEightSkippedBytes)
{
    const Bytes m = versionMessage({ "1.00", "INF", "-INF" });
    // Read the way the host does: from the category, three header bytes 70 02 00, then for
    // each entry 8 bytes to skip and an 8-byte zero-terminated text.
    ASSERT_EQ(m[5], 0x00);
    std::size_t at = 6;
    EXPECT_EQ(Bytes(m.begin() + at, m.begin() + at + 3), (Bytes { 0x70, 0x02, 0x00 }));
    at += 3;
    std::vector<std::string> texts;
    // Each entry is walked as 8 bytes skipped and 8 bytes of text. After three entries the
    // position must be exactly on F7, which shows that short and empty texts still take their full
    // width.
    for (int e = 0; e < 3; ++e) {
        at += 8;
        texts.emplace_back(reinterpret_cast<const char*>(&m[at]));
        at += 8;
    }
    EXPECT_EQ(texts, (std::vector<std::string> { "1.00", "INF", "-INF" }));
    EXPECT_EQ(m[at], 0xF7);
    // A text field has eight bytes including its zero, so nine characters are cut to seven. The
    // zero must survive the cut, since the host reads up to it.
    const Bytes cut = versionMessage({ "123456789", "", "" });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cut[6 + 3 + 8])), "1234567");
}

TEST(Fields, DecodeInvertsEncode)
{
    // The values sit at the edges of the 7-bit digits: 0x7F still fits one, 0x80 needs a second
    // and 0x3FFF fills two. The larger ones test the top four bits, which go into the first of the
    // five bytes.
    for (const std::uint32_t v : { 0u, 1u, 0x7Fu, 0x80u, 0x3FFFu, 0xFFFFFFFFu, 0x80000000u, 0x12345678u }) {
        const auto five = encodeField32(v);
        EXPECT_EQ(decodeField32(five.data()), v);
    }
    // A 16-bit value needs three bytes: 0xC001 is 3 * 16384 + 1, so 03 00 01. Reading the same
    // three bytes as a 21-bit field must give the value back.
    const auto three = encodeField14(0xC001);
    EXPECT_EQ(three, (std::array<std::uint8_t, 3> { 0x03, 0x00, 0x01 }));
    EXPECT_EQ(decodeField21(three.data()), 0xC001u);
}

// --- splitting the byte stream of a port -------------------------------------------------------

std::vector<Bytes> split(SysExSplitter& s, const std::vector<Bytes>& deliveries)
{
    std::vector<Bytes> out;
    // The same splitter takes all deliveries in turn, so a fragment left by one is continued by
    // the next. Each message is copied out, because the callback gets only a view of the bytes.
    for (const Bytes& d : deliveries)
        s.feed(d, [&](std::span<const std::uint8_t> m) { out.emplace_back(m.begin(), m.end()); });
    return out;
}

TEST(Splitter, TwoMessagesInOneDeliveryComeOutInOrder)
{
    SysExSplitter s;
    const auto out = split(s, { { 0xF0, 1, 0xF7, 0xF0, 2, 0xF7 } });
    EXPECT_EQ(out, (std::vector<Bytes> { { 0xF0, 1, 0xF7 }, { 0xF0, 2, 0xF7 } }));
}

TEST(Splitter, AMessageSplitAtEveryPositionComesOutOnce)
{
    // The cuts run from 0 to the full length, so the first and last rounds include an empty
    // delivery, which must neither lose nor repeat the message. Each cut gets a fresh splitter, so
    // no round depends on the one before.
    const Bytes m = statusMessage(5);
    for (std::size_t cut = 0; cut <= m.size(); ++cut) {
        SysExSplitter s;
        const auto out = split(s, { Bytes(m.begin(), m.begin() + cut), Bytes(m.begin() + cut, m.end()) });
        ASSERT_EQ(out.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(out[0], m);
    }
}

TEST(Splitter, NewStartDropsTheFragmentAndStrayBytesAreDropped)
{
    SysExSplitter s;
    // 0x11 comes before any start and is dropped. F0 01 02 is an open fragment when the next F0
    // arrives, so it is dropped too and F0 03 F7 comes out. The 0x22 and the lone F7 after it
    // belong to no message.
    const auto out = split(s, { { 0x11, 0xF0, 1, 2 }, { 0xF0, 3, 0xF7, 0x22, 0xF7 } });
    EXPECT_EQ(out, (std::vector<Bytes> { { 0xF0, 3, 0xF7 } }));
}

TEST(Splitter, OverlongMessageIsDroppedWholeAndTheNextOneSurvives)
{
    // The limit is eight bytes and the first message has eleven. Its remaining bytes up to and
    // including its F7 must be swallowed, not passed on as a shortened message, and the splitter
    // must then accept the next F0 as usual.
    SysExSplitter s(8);
    const auto out = split(s, { { 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7, 0xF0, 1, 0xF7 } });
    EXPECT_EQ(out, (std::vector<Bytes> { { 0xF0, 1, 0xF7 } }));
}

} // namespace
