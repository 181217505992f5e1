// Morph blocks: the device writes built from one, the checks that stop a wrong one before any
// write, the byte-reversing stream, and the effect's load and store of its slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chstrip/ChStripMorphTable.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/PZQXStream.h"
#include "support/ChStripFixtures.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

// Each cell holds 100 times its row plus its column, so row 3, column 5 holds 305 and a value that
// lands in the wrong place tells where it came from.
MorphTable numberedTable()
{
    MorphTable t {};
    for (int s = 0; s < kMorphRows; ++s) {
        for (int j = 0; j < kMorphColumns; ++j) {
            t[std::size_t(s)][std::size_t(j)] = int16_t(100 * s + j);
        }
    }
    return t;
}

// The writes form one fixed run of 414 records: 0 to 255 for the name, 256 to 259 for the
// identifier, 260 to 412 for nine slots of 17 values, and 413 for the end mark. Unit 1 is used
// because with unit 0 a channel computed without the unit would look right.
TEST(MorphBlockTest, WritesOfAWholeBlockFieldByField)
{
    const auto block = makeMorphBlock(numberedTable(), { '0', '0', '0', '1' });
    MorphWrites writes;
    ASSERT_EQ(buildMorphParameterWrites("01 Basic", block.data(), 512, 1, writes), kMorphBlockOk);

    const std::string name = "01 Basic";
    for (int i = 0; i < 256; ++i) {
        const MorphTableRecord& r = writes[std::size_t(i)];
        EXPECT_EQ(r.address, 65);
        EXPECT_EQ(r.index, i);
        // The name takes its full 256 records whatever its length: records 0 to 7 carry the eight
        // characters here, and 8 to 255 carry zero.
        EXPECT_EQ(r.value, i < int(name.size()) ? name[std::size_t(i)] : 0) << i;
        EXPECT_EQ(r.channel, 1);
    }
    for (int i = 0; i < 4; ++i) {
        const MorphTableRecord& r = writes[std::size_t(256 + i)];
        EXPECT_EQ(r.address, 64);
        EXPECT_EQ(r.index, i);
        EXPECT_EQ(r.value, "0001"[i]);
        EXPECT_EQ(r.channel, 1);
    }
    for (int s = 0; s < 9; ++s) {
        for (int j = 0; j < 17; ++j) {
            // The column goes into the address and the slot into the channel, while the index
            // stays 0. Slot 2, column 3 is record 260 + 34 + 3 = 297, with address 69, value 203
            // and channel 11.
            const MorphTableRecord& r = writes[std::size_t(260 + 17 * s + j)];
            EXPECT_EQ(r.address, 66 + j);
            EXPECT_EQ(r.index, 0);
            EXPECT_EQ(r.value, 100 * s + j);
            EXPECT_EQ(r.channel, 9 + s);
        }
    }
    const MorphTableRecord& end = writes[413];
    EXPECT_EQ(end.address, kMorphTableEnd);
    EXPECT_EQ(end.index, 0);
    EXPECT_EQ(end.value, 0);
    EXPECT_EQ(end.channel, 0);
}

// The last three fields count only when record is 0 or more; the rows of refused blocks leave them
// at zero.
struct EdgeCase {
    const char* name;
    // A plain function pointer takes both basicBlock and lambdas without captures, and the block
    // is built only when its test runs.
    std::vector<uint8_t> (*block)();
    const char* dataSetName;
    uint16_t unit;
    MorphBlockResult result;
    int record; // the record checked (-1 none)
    uint16_t address;
    int32_t value;
    uint16_t channel;
};

std::vector<uint8_t> basicBlock()
{
    return makeMorphBlock(initialMorphTable(), { '0', '0', '0', '1' });
}

// A slot value's record is 260 + 17 * slot + column, and its channel is 9 * unit + slot. Unit 2
// therefore covers channels 18 to 26, and its last value, slot 8 column 16, is record 412 at
// address 82.
const EdgeCase kEdgeCases[] = {
    { "Size511", [] { return makeMorphBlock(initialMorphTable(), {}, "PZBX", 511); }, "A", 0,
        kMorphBlockBadSize, -1, 0, 0, 0 },
    { "Size513", [] { return makeMorphBlock(initialMorphTable(), {}, "PZBX", 513); }, "A", 0,
        kMorphBlockBadSize, -1, 0, 0, 0 },
    { "LowerCaseTag", [] { return makeMorphBlock(initialMorphTable(), {}, "pzbx"); }, "A", 0,
        kMorphBlockBadTag, -1, 0, 0, 0 },
    { "IdentifierStopsAtItsFirstZero",
        [] {
            return makeMorphBlock(initialMorphTable(), { 0x41, 0, 0x42, 0x43 });
        },
        "A", 0, kMorphBlockOk, 256, 64, 65, 0 },
    { "IdentifierAfterZeroIsZero",
        [] {
            // The block does hold 0x42 at this place, yet record 258 must be 0: the identifier is
            // sent as a string that ends at its first zero byte.
            return makeMorphBlock(initialMorphTable(), { 0x41, 0, 0x42, 0x43 });
        },
        "A", 0, kMorphBlockOk, 258, 64, 0, 0 },
    { "NameByteIsSigned", basicBlock, "Caf\xE9", 0, kMorphBlockOk, 3, 65, -23, 0 },
    { "EmptySlotValueGoesAsItIs",
        [] {
            MorphTable t = initialMorphTable();
            // An empty slot is not skipped. Record 260 + 51 + 5 = 316 carries the marker as an
            // unsigned 16-bit value, 65535, and not as a negative number.
            t[3].fill(kMorphEmpty);
            return makeMorphBlock(t, {});
        },
        "A", 0, kMorphBlockOk, 260 + 17 * 3 + 5, 71, 65535, 3 },
    { "Unit2FirstSlot", basicBlock, "A", 2, kMorphBlockOk, 260, 66, 184, 18 },
    { "Unit2LastSlot", basicBlock, "A", 2, kMorphBlockOk, 412, 82, 180, 26 },
};

class MorphBlockEdgeTest : public ::testing::TestWithParam<EdgeCase> { };

TEST_P(MorphBlockEdgeTest, Writes)
{
    const EdgeCase& c = GetParam();
    const auto block = c.block();
    MorphWrites writes;
    // Sevens in every field make an untouched record recognisable, which the check on refused
    // blocks below relies on.
    writes.fill({ 7, 7, 7, 7, 7 });
    ASSERT_EQ(buildMorphParameterWrites(c.dataSetName, block.data(), int64_t(block.size()), c.unit, writes),
        c.result);
    if (c.record < 0) {
        EXPECT_EQ(writes[0].address, 7) << "nothing is written for a refused block";
        return;
    }
    const MorphTableRecord& r = writes[std::size_t(c.record)];
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.channel, c.channel);
}

// GoogleTest builds the test's name from the row's name, so a new row needs a unique one made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, MorphBlockEdgeTest, ::testing::ValuesIn(kEdgeCases),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST(MorphBlockTest, LongNamesAreCutWithoutSplittingACharacter)
{
    const auto block = basicBlock();
    MorphWrites writes;
    // 254 ASCII bytes and a two-byte character: the character does not fit, so it goes.
    const std::string name = std::string(254, 'a') + "\xC3\xA9" + "tail";
    ASSERT_EQ(buildMorphParameterWrites(name.c_str(), block.data(), 512, 0, writes), kMorphBlockOk);
    EXPECT_EQ(writes[253].value, 'a');
    EXPECT_EQ(writes[254].value, 0);
    EXPECT_EQ(writes[255].value, 0);
    // A name keeps at most 255 bytes, because the last of the 256 must stay zero to end the
    // string.
    EXPECT_STREQ(morphName(std::string(300, 'b').c_str()).data(), std::string(255, 'b').c_str());
}

TEST(MorphBlockTest, StreamMovesEachValueReversed)
{
    uint8_t buffer[6] = {};
    // The capacity is one byte less than the buffer, so the sixth byte would show a write that ran
    // over.
    PZQXStream out(buffer, 5, 0);
    const uint16_t word = 0x1234;
    const uint32_t tag = kMorphBlockTag;
    EXPECT_EQ(out.write(&word, 2), 2);
    EXPECT_EQ(out.write(&tag, 4), 3) << "never beyond the capacity";
    const uint8_t expected[6] = { 0x12, 0x34, 'P', 'Z', 'B', 0 };
    EXPECT_EQ(std::memcmp(buffer, expected, 6), 0);

    PZQXStream in(buffer, 0, 5);
    uint16_t back = 0;
    EXPECT_EQ(in.read(&back, 2), 2);
    EXPECT_EQ(back, 0x1234);
    // Only three bytes are left for this four-byte value. They fill it from its end downwards, and
    // the 9 in rest[0] shows that the byte with no source is not touched.
    uint8_t rest[4] = { 9, 9, 9, 9 };
    EXPECT_EQ(in.read(rest, 4), 3);
    // The last byte of the value receives the first byte read.
    EXPECT_EQ(rest[3], 'P');
    EXPECT_EQ(rest[1], 'B');
    EXPECT_EQ(rest[0], 9);
}

TEST(MorphBlockTest, EffectStoresAndLoadsItsSlots)
{
    ChStripInstance strip;
    // The filler is not zero, so bytes the store skips can be told from bytes it writes as zero.
    std::vector<uint8_t> block(512, 0xAB);
    strip.effect().storeMorphBlock(block.data(), 512);
    std::vector<uint8_t> expected = makeMorphBlock(initialMorphTable(), {});
    // Bytes 392 and on are left as they were.
    std::fill(expected.begin() + 392, expected.end(), 0xAB);
    EXPECT_EQ(block, expected);

    ChStripInstance other;
    const MorphTable table = numberedTable();
    const auto numbered = makeMorphBlock(table, { 1, 2, 3, 4 });
    other.effect().loadMorphBlock(numbered.data(), 512);
    for (int s = 0; s < 9; ++s) {
        EXPECT_EQ(other.effect().getMorphTable()[std::size_t(s)], table[std::size_t(s)]) << s;
    }
    EXPECT_EQ(other.effect().getMorphTable()[9], initialMorphTable()[9]) << "row 9 is never loaded";
}

TEST(MorphBlockTest, EffectIgnoresBlocksOfAnotherSizeOrTag)
{
    // One strip takes all three blocks in turn without a reset, so a block that was wrongly loaded
    // would show at once.
    ChStripInstance strip;
    const MorphTable table = numberedTable();
    for (const auto& block : { makeMorphBlock(table, {}, "PZBX", 511), makeMorphBlock(table, {}, "PZBX", 513),
             makeMorphBlock(table, {}, "pzbx") }) {
        strip.effect().loadMorphBlock(block.data(), int64_t(block.size()));
        EXPECT_EQ(strip.effect().getMorphTable(), initialMorphTable()) << block.size();
    }
    // A small block takes only the part of the tag that fits.
    uint8_t small[3] = { 1, 2, 3 };
    // The size given must stop the store inside the tag, as a fourth byte would land beyond the
    // array.
    strip.effect().storeMorphBlock(small, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 3), "PZB");
}

} // namespace
} // namespace qb::test
