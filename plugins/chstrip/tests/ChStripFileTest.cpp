// The channel strip's state data: the writer's exact bytes, both forms read back, every
// error with its message and position, the limits the reader keeps on outside data, and a
// mutation run over many random corruptions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chstrip/ChStripFile.h"
#include "chstrip/ChStripFileException.h"
#include "chstrip/ChStripParameters.h"
#include "framework/OMemoryStream.h"
#include "framework/OParameterStorageBase.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;
using Bytes = std::vector<uint8_t>;

// ---- a document assembled by hand, independently of the writer ----

void put32(Bytes& b, uint32_t v)
{
    // The least significant byte goes first whatever the host's order: 0x2c8 becomes c8 02 00 00.
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}
void put64(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}
// The id must have four characters, so "PRM " needs its trailing space. The wide form puts four
// zero bytes in front, which makes the id field as long as its 64-bit length field.
void putId(Bytes& b, const char* id, bool wide)
{
    if (wide) {
        b.insert(b.end(), 4, 0);
    }
    b.insert(b.end(), id, id + 4);
}
// A plain -1 could not serve as this marker, because the error cases write negative lengths such
// as -1, -4 and -16 on purpose.
constexpr int64_t kDataLength = INT64_MIN; // the length field tells the data's true length

// Header and data follow each other without padding: the header takes 8 bytes in the narrow form
// and 16 in the wide one. A given length replaces only the number in the header, so a test can
// make the header disagree with the data that follows.
Bytes chunk(const char* id, const Bytes& data, bool wide = false, int64_t length = kDataLength)
{
    Bytes b;
    putId(b, id, wide);
    const int64_t n = length != kDataLength ? length : int64_t(data.size());
    if (wide) {
        put64(b, uint64_t(n));
    } else {
        // The narrowing keeps the low 32 bits, so -16 is stored as 0xfffffff0 and reads back as
        // -16 when taken as a signed number.
        put32(b, uint32_t(n));
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts) {
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

struct State {
    ChStripValues values {};
    MorphName name = morphName("01 Basic");
    MorphTable morph = initialMorphTable();
};

// The Init1 program's normalized values, as the storage holds them.
State init1()
{
    OParameterStorageBase storage;
    storage.setup(parameterDescriptors(), programDescriptors(), kProgramCount, kParamCount);
    State s;
    for (int32_t i = 0; i < kParamCount; ++i) {
        s.values[std::size_t(i)] = storage.getNormalized(i);
    }
    // Name and morph table keep the defaults of State; only the values come from the storage.
    return s;
}

// The version number 2, held in 4 bytes in the narrow form and 8 in the wide one.
Bytes infoData(bool wide)
{
    Bytes b;
    wide ? put64(b, 2) : put32(b, 2);
    return b;
}
// The whole name array comes first, with the bytes behind its terminator, then the rows as 16-bit
// numbers, low byte first. That is 256 + 10 * 17 * 2 = 596 bytes. An entry of -1 becomes ff ff.
Bytes tableData(const State& s)
{
    Bytes b(s.name.begin(), s.name.end());
    for (const auto& row : s.morph) {
        for (const int16_t v : row) {
            b.push_back(uint8_t(uint16_t(v)));
            b.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    return b;
}
// Each float is stored as its 32-bit pattern, so nothing is rounded. The count may be lower than
// kParamCount to build a short chunk, but not higher, since it indexes the values.
Bytes valueData(const State& s, int count = kParamCount)
{
    Bytes b;
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &s.values[std::size_t(i)], 4);
        put32(b, bits);
    }
    return b;
}
// The narrow form adds up to 720 bytes: 8 for the outer header, 12 for "FINF", 604 for "PZQX" and
// 96 for "PRM ". The outer length leaves out its own header and is therefore 712.
Bytes document(const State& s, bool wide = false)
{
    return chunk("CHST",
        concat({ chunk("FINF", infoData(wide), wide), chunk("PZQX", tableData(s), wide),
            chunk("PRM ", valueData(s), wide) }),
        wide);
}

// Runs the real writer behind prefix zero bytes and cuts the buffer to the stream's final
// position, so the size of the result is what was actually written. The 0xEE fill makes a byte the
// writer skipped differ from the expected zeros.
Bytes written(const State& s, int32_t prefix = 0)
{
    Bytes buffer(std::size_t(prefix) + 2000, 0xEE);
    OMemoryStream stream(buffer.data(), int32_t(buffer.size()), 0);
    Bytes zeros(std::size_t(prefix), 0);
    stream.write(zeros.data(), prefix);
    writeChStripFile(probeByteOrder(), stream, s.values, s.name, s.morph);
    buffer.resize(std::size_t(stream.tell()));
    return buffer;
}

struct ReadResult {
    bool ok;
    ChStripFileError error;
    State state;
    int32_t position; // the stream's position afterwards
};

// Reads bytes from offset start; the outputs start as `before`.
ReadResult readBack(const Bytes& bytes, int32_t start = 0, const State& before = {})
{
    // Capacity 0: the stream only reads.
    OMemoryStream stream(const_cast<uint8_t*>(bytes.data()), 0, int32_t(bytes.size()));
    stream.seek(start, 0);
    // Starting from a copy of before lets a test tell a field the reader set from one it left
    // alone.
    ReadResult r { false, {}, before, 0 };
    r.ok = readChStripFile(probeByteOrder(), stream, r.error, r.state.values, r.state.name, r.state.morph);
    r.position = stream.tell();
    return r;
}

// Stops at the end of the bytes, so a document that is too short gives a shorter string and a
// failed comparison instead of a read out of bounds.
std::string hex(const Bytes& b, std::size_t from, std::size_t count)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = from; i < from + count && i < b.size(); ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// Values are compared as bit patterns: 0.0 and -0.0 count as different, and a NaN equals an
// identical NaN.
bool sameState(const State& a, const State& b)
{
    return std::memcmp(a.values.data(), b.values.data(), sizeof a.values) == 0 && a.name == b.name
        && a.morph == b.morph;
}

TEST(ChStripFileTest, WriterEmitsTheDocumentByteForByte)
{
    const State s = init1();
    const Bytes doc = written(s);
    ASSERT_EQ(doc.size(), std::size_t(kChStripDataSize));
    // The hand-built document shares no code with the writer's output path, so a mistake would
    // have to be made in both to go unnoticed.
    EXPECT_EQ(doc, document(s));
    // The head of each chunk and the Init1 values, as the format fixes them.
    EXPECT_EQ(hex(doc, 0, 8), "43485354c8020000");
    EXPECT_EQ(hex(doc, 8, 12), "46494e460400000002000000");
    // Offset 20 is the outer header plus the 12-byte "FINF" chunk; the length 0x254 is 596.
    EXPECT_EQ(
        hex(doc, 20, 16), "505a515854020000" + hex(Bytes { '0', '1', ' ', 'B', 'a', 's', 'i', 'c' }, 0, 8));
    // Offset 624 is 20 + 8 + 596; the length 0x58 is 88, that is 22 floats of 4 bytes.
    EXPECT_EQ(hex(doc, 624, 8), "50524d2058000000");
    // Each group of eight digits is one float, low byte first: 0000003f is 0x3f000000, which is
    // 0.5.
    EXPECT_EQ(hex(doc, 632, 88),
        "0000003f19c5393fe6da013f0000803f0000003f0000003f0000003fefeeee3e0000003fabaaaa3e0000503f"
        "0000003fabaa2a3f0000003fabaaaa3ed3d2d23e0000003f0000003f00000000000000000000000000000000");
    // Row 9 of the table is empty: seventeen -1 values.
    EXPECT_EQ(hex(doc, 624 - 34, 34), std::string(68, 'f'));
}

TEST(ChStripFileTest, BothFormsReadAtAnyStreamPosition)
{
    State s = init1();
    // One change in each part of the state. The reader's outputs start with the default name and
    // table, so unchanged ones would match even if they were never read.
    s.values[3] = 0.25f;
    s.morph[9][0] = 7;
    s.name = morphName("Warm Vocal");
    for (const bool wide : { false, true }) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        Bytes bytes(92, 0x55);
        // The narrow bytes come from the writer, the wide ones from the hand-built document.
        const Bytes doc = wide ? document(s, true) : written(s);
        bytes.insert(bytes.end(), doc.begin(), doc.end());
        const ReadResult r = readBack(bytes, 92);
        ASSERT_TRUE(r.ok) << r.error.message;
        EXPECT_EQ(r.error.failed, 0);
        EXPECT_TRUE(sameState(r.state, s));
        // After a successful read the stream must stand right behind the document.
        EXPECT_EQ(r.position, int32_t(bytes.size()));
    }
}

TEST(ChStripFileTest, UnknownChunksAreSkippedAndValueCountsKept)
{
    const State s = init1();
    State before;
    // No value that is read equals a leftover by accident here: 0.75 marks what the reader did not
    // touch.
    before.values.fill(0.75f);

    // An unknown chunk between "PZQX" and "PRM ", and 21 values: value 21 stays as it was.
    const Bytes shortValues = chunk("CHST",
        concat({ chunk("FINF", infoData(false)), chunk("PZQX", tableData(s)), chunk("XTRA", Bytes(5, 1)),
            chunk("PRM ", valueData(s, 21)) }));
    ReadResult r = readBack(shortValues, 0, before);
    ASSERT_TRUE(r.ok) << r.error.message;
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(r.state.values[std::size_t(i)], s.values[std::size_t(i)]) << i;
    }
    // 21 values fill 84 bytes and end at index 20, so index 21 keeps its old content.
    EXPECT_EQ(r.state.values[21], 0.75f);

    // 23 values: the 22 that fit are read, the rest skipped, and the next chunk still read.
    Bytes longValues = valueData(s);
    // 0x3f800000 is 1.0 as a float, the 23rd value; it makes the chunk 92 bytes long.
    put32(longValues, 0x3f800000);
    State other = s;
    other.name = morphName("After");
    const Bytes doc = chunk("CHST",
        concat(
            { chunk("FINF", infoData(false)), chunk("PRM ", longValues), chunk("PZQX", tableData(other)) }));
    r = readBack(doc, 0, before);
    ASSERT_TRUE(r.ok) << r.error.message;
    EXPECT_EQ(r.state.values, s.values);
    // The table chunk stands behind the values, so this name arrives only if the reader stepped
    // over exactly the 4 surplus bytes.
    EXPECT_STREQ(r.state.name.data(), "After");

    // A longer information chunk: the next chunk still starts right after the version.
    const Bytes longInfo
        = chunk("CHST", concat({ chunk("FINF", infoData(false), false, 12), chunk("PRM ", valueData(s)) }));
    // The header claims 12 bytes but only the 4 of the version follow. A reader that moved on by
    // the claimed length would land 8 bytes too far, behind the header of "PRM ".
    EXPECT_TRUE(readBack(longInfo).ok);
}

TEST(ChStripFileTest, NameFieldWithoutZeroIsCut)
{
    State s = init1();
    Bytes table = tableData(s);
    // All 256 bytes of the name field are filled, leaving no terminator; the last one must give
    // way to a zero, so 255 characters remain. The document also has no "PRM " chunk and must
    // still be accepted.
    std::fill(table.begin(), table.begin() + 256, uint8_t('n'));
    const Bytes doc = chunk("CHST", concat({ chunk("FINF", infoData(false)), chunk("PZQX", table) }));
    const ReadResult r = readBack(doc);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(std::string(r.state.name.data()), std::string(255, 'n'));
}

// The bytes come from a function, so each document is built when its test runs and not during
// static initialization. The position is where the stream stands when the error is raised, as
// printed in the message.
struct ErrorCase {
    const char* name;
    Bytes (*bytes)();
    int32_t start;
    const char* message;
    int32_t position;
};

const State& basic()
{
    static const State s = init1();
    return s;
}
Bytes body(std::initializer_list<Bytes> chunks)
{
    return concat(chunks);
}

// Most positions lie just behind the header that was refused. For a second chunk that is 8 + 12 +
// 8 = 28 in the narrow form and 16 + 24 + 16 = 56 in the wide one.
const ErrorCase kErrorCases[] = {
    { "BadFirstIdBehindTheValues",
        [] {
            return concat({ Bytes(92, 0), Bytes { 'X', 'H', 'S', 'T', 0, 0, 0, 0 } });
        },
        92, "The chunk ID is abnormal.\n", 100 },
    { "NeitherForm", [] { return Bytes(40, 'A'); }, 0, "The chunk ID is abnormal.\n", 8 },
    { "ShorterThanAHeader",
        [] {
            return Bytes { 'C', 'H', 'S' };
        },
        0, "The chunk ID is abnormal.\n", 3 },
    { "WideFormWithAnotherOuterId",
        [] {
            // Bytes 4 to 7 still spell "CHST"; only the first of the four leading zeros is
            // changed. The form is therefore recognised as wide, the whole 16-byte header is read,
            // and the message differs from that of an unknown id.
            Bytes b = document(basic(), true);
            b[0] = 'Q';
            return b;
        },
        0, "It's not ChStrip file.\n", 16 },
    { "NegativeOuterLength", [] { return chunk("CHST", Bytes(20, 0), false, -16); }, 0,
        "The chunk size is abnormal.\n", 8 },
    { "DocumentLongerThanTheStream",
        [] {
            Bytes b = written(basic());
            // The outer header still claims 712 bytes while only 692 follow it.
            b.resize(700);
            return b;
        },
        0, "The chunk size is abnormal.\n", 8 },
    { "NoInformationChunk", [] { return chunk("CHST", body({ chunk("PZQX", tableData(basic())) })); }, 0,
        "No file information chunk.\n", 16 },
    { "InformationOfThreeBytes",
        [] {
            // The extra byte leaves 4 bytes in the document, enough for a version, so the claimed
            // length of 3 is the only thing wrong.
            return chunk("CHST", body({ chunk("FINF", Bytes(3, 0)), Bytes(1, 0) }));
        },
        0, "The chunk size is abnormal.\n", 16 },
    { "InformationPastTheEnd",
        [] { return chunk("CHST", body({ chunk("FINF", infoData(false), false, 100) })); }, 0,
        "The chunk size is abnormal.\n", 16 },
    { "NegativeChunkLength",
        [] {
            return chunk(
                "CHST", body({ chunk("FINF", infoData(false)), chunk("PRM ", Bytes(8, 0), false, -4) }));
        },
        0, "The chunk size is abnormal.\n", 28 },
    { "ChunkPastTheDocument",
        [] {
            return chunk(
                "CHST", body({ chunk("FINF", infoData(false)), chunk("PRM ", Bytes(8, 0), false, 88) }));
        },
        0, "The chunk size is abnormal.\n", 28 },
    { "HeaderCutByTheDocumentEnd",
        [] {
            // Three bytes are left where a header needs 8; they are consumed before the error,
            // hence 8 + 12 + 3 = 23.
            return chunk("CHST", body({ chunk("FINF", infoData(false)), Bytes { 'P', 'R', 'M' } }));
        },
        0, "The chunk size is abnormal.\n", 23 },
    { "TableChunkTooShort",
        [] {
            Bytes t = tableData(basic());
            // Two bytes short of 596, so just the last table entry is missing.
            t.resize(594);
            return chunk("CHST", body({ chunk("FINF", infoData(false)), chunk("PZQX", t) }));
        },
        0, "The chunk size is abnormal.\n", 28 },
    { "WideNegativeLength",
        [] {
            return chunk("CHST",
                body({ chunk("FINF", infoData(true), true), chunk("PRM ", Bytes(8, 0), true, -1) }), true);
        },
        0, "The chunk size is abnormal.\n", 56 },
    { "WideLengthBeyondAnyStream",
        [] {
            // Adding the position 56 to this length would overflow a signed 64-bit number, so the
            // reader's bound check has to hold without that sum.
            return chunk("CHST",
                body(
                    { chunk("FINF", infoData(true), true), chunk("PRM ", Bytes(8, 0), true, INT64_MAX - 4) }),
                true);
        },
        0, "The chunk size is abnormal.\n", 56 },
};

class ChStripFileErrorTest : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(ChStripFileErrorTest, ReportsCauseAndPosition)
{
    const ErrorCase& c = GetParam();
    State before;
    // The damaged "PRM " chunks carry zero bytes, so a value stored by mistake would show up
    // against 0.5.
    before.values.fill(0.5f);
    const ReadResult r = readBack(c.bytes(), c.start, before);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.failed, 1);
    char position[32];
    // Eight hex digits with leading zeros: position 28 is printed as 0x0000001c.
    std::snprintf(position, sizeof position, "file-pos : 0x%08x", unsigned(c.position));
    EXPECT_EQ(std::string(r.error.message), std::string("read csv-file error.\n") + c.message + position);
    // Nothing of a document that failed before its chunks reached the outputs.
    EXPECT_EQ(r.state.values, before.values);
}

// The case name becomes part of the test name, so GoogleTest requires it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChStripFileErrorTest, ::testing::ValuesIn(kErrorCases),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ChStripFileTest, MessagesOfEveryCode)
{
    const char* expected[] = { "No Error.\n", "It's not ChStrip file.\n", "The chunk ID is abnormal.\n",
        "The chunk size is abnormal.\n", "No file information chunk.\n", "Error that can't be recognized.\n",
        "Error that can't be recognized.\n" };
    // Codes above 4 share the last text and report themselves as 5, which code 6 checks.
    for (int32_t code = 0; code <= 6; ++code) {
        const ChStripFileException e(code);
        EXPECT_STREQ(e.what(), expected[code]) << code;
        EXPECT_EQ(e.code(), code > 4 ? 5 : code);
    }
    // The flag true selects the "write" heading, and 0x2d0 is 720.
    EXPECT_STREQ(ChStripFileBinException(3, true, 0x2d0).what(),
        "write csv-file error.\nThe chunk size is abnormal.\nfile-pos : 0x000002d0");
}

TEST(ChStripFileTest, LongMessagesAreCutBehindTheFlag)
{
    struct Row {
        std::size_t length;
        std::string expected;
    };
    // 1023 characters are the longest text kept whole. From 1024 on, 1020 characters and three
    // dots remain, again 1023 in all, which leaves room for the terminator in 1024 bytes.
    const Row rows[] = {
        { 0, "" },
        { 1023, std::string(1023, 'm') },
        { 1024, std::string(1020, 'm') + "..." },
        { 5000, std::string(1020, 'm') + "..." },
    };
    for (const Row& row : rows) {
        ChStripFileError record;
        // With the buffer full of 'x', a missing terminator shows up, even for the empty text.
        std::memset(record.message, 'x', sizeof record.message);
        copyMessageTruncated(record, std::string(row.length, 'm').c_str());
        EXPECT_EQ(std::string(record.message), row.expected) << row.length;
        EXPECT_EQ(record.failed, 0);
    }
}

TEST(ChStripFileTest, ByteOrderProbeOfThisHost)
{
    uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    // A host that stores the low byte first must give 0, the other order 1.
    EXPECT_EQ(probeByteOrder(), first == 1 ? 0 : 1);
}

// Random damage of every kind the host's storage could do: flipped and overwritten bytes,
// lengths set to odd values, cuts and insertions. The reader must stay inside the bytes
// (ASan and UBSan watch), answer consistently, and keep the name terminated.
TEST(ChStripFileTest, RandomCorruptionsReadCleanly)
{
    const Bytes original = concat({ Bytes(92, 0x11), written(basic()), Bytes(16, 0x22) });
    // Each offset is the 92 leading bytes, the chunk's start and 4 for its id: "PRM " gives 92 +
    // 624 + 4 = 720.
    const std::size_t lengthFields[] = { 96, 104, 116, 720 }; // CHST, FINF, PZQX, "PRM "
    // The fixed seed repeats the same sequence, so a failing run can be reproduced.
    std::mt19937 random(20261213);
    int failures = 0;
    constexpr int kRuns = 40000;
    for (int run = 0; run < kRuns; ++run) {
        Bytes b = original;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Cuts and removals only touch places from 92 on, so the size never drops below 92:
            // the start offset stays valid and the modulus below is never zero.
            const std::size_t tail = b.size() - 92 + 1; // places behind the values, end included
            switch (random() % 6) {
            case 0:
                b[random() % b.size()] ^= uint8_t(1u << (random() % 8));
                break;
            case 1:
                b[random() % b.size()] = uint8_t(random());
                break;
            case 2: {
                const std::size_t at = lengthFields[random() % 4];
                // An earlier cut may have removed this field; the edit is then dropped.
                if (at + 4 > b.size()) {
                    break;
                }
                // One time in three any 32-bit number, otherwise -300 to 899, a range around the
                // true lengths. Negative results wrap: -300 is stored as 0xfffffed4.
                const uint32_t v = random() % 3 == 0 ? uint32_t(random()) : uint32_t(random() % 1200) - 300;
                std::memcpy(&b[at], &v, 4);
                break;
            }
            case 3:
                b.resize(92 + random() % tail);
                break;
            case 4:
                b.insert(b.begin() + std::ptrdiff_t(92 + random() % tail), uint8_t(random()));
                break;
            default:
                // With a tail of 1 nothing lies behind the first 92 bytes, so there is no byte to
                // erase and the modulus would be zero.
                if (tail > 1) {
                    b.erase(b.begin() + std::ptrdiff_t(92 + random() % (tail - 1)));
                }
                break;
            }
        }
        const ReadResult r = readBack(b, 92);
        // The return value and the error flag must agree in both directions.
        ASSERT_EQ(r.ok, r.error.failed == 0);
        ASSERT_EQ(r.state.name.back(), '\0');
        ASSERT_LE(r.position, int32_t(b.size()));
        if (!r.ok) {
            ++failures;
            ASSERT_EQ(std::string(r.error.message).rfind("read csv-file error.\n", 0), 0u);
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(failures, kRuns / 10);
    EXPECT_LT(failures, kRuns);
}

} // namespace
} // namespace qb::test
