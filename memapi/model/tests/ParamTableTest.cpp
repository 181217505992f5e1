/*
 * Pins down the parameter table and the byte image it describes, then checks typed reads and
 * writes against both. The table tests walk every descriptor and compare it with a frozen text
 * map, with its block and group, and with the bytes it occupies; scene list sizes are derived from
 * the same table. The access tests each take a fresh ParamMemoryImage and try places and queries
 * on both sides of each limit. A change to an address, offset, range or array length therefore
 * tends to fail in several tests at once.
 */
#include "memapi/model/ParamTable.h"
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/SceneParamList.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

// Spaces become underscores because the map line is itself separated by spaces; a block name with
// a space would otherwise look like two fields.
std::string blockName(const ParamDescriptor& d)
{
    std::string s = paramBlock(d).name;
    for (char& c : s)
        if (c == ' ')
            c = '_';
    return s;
}

std::string liveLine(const ParamDescriptor& d)
{
    const ParamBlockInfo& b = paramBlock(d);
    // Blocks that belong to a group give the offset from the start of the block, the others the
    // offset in the whole image. Moving a grouped block as a whole thus leaves its lines
    // unchanged.
    const std::uint32_t offset = b.group != 0 ? imageOffset(d) - b.firstByte : imageOffset(d);
    std::ostringstream os;
    // The text is compared character by character, so field order and number format are part of
    // the frozen map. The cast makes the size print as a number even if its type is a byte, and
    // std::dec has to follow the hex block bit or the rule selector would come out in hex too.
    os << d.address << ' ' << d.name << ' ' << blockName(d) << ' ' << offset << ' ' << int(d.size) << ' '
       << (d.signedness == 0 ? "signed" : "unsigned") << ' ' << elementCount(d) << ' ' << d.min << ' '
       << d.max << ' ' << d.defaultValue << " 0x" << std::hex << d.blockBit << std::dec << ' '
       << d.ruleSelector;
    return os.str();
}

// The address map is frozen: a renumbering, a moved offset or a changed range shows up here.
// QB318_PRINT_GOLDEN=1 prints the live map for review.
TEST(ParamTable, MatchesFrozenAddressMap)
{
    std::vector<std::string> live;
    for (const ParamDescriptor& d : paramTable())
        live.push_back(liveLine(d));
    // Printing comes before the file is opened, so the live map is available even when the frozen
    // one cannot be read. Being set is what counts: the value 0 prints as well.
    if (std::getenv("QB318_PRINT_GOLDEN"))
        for (const std::string& l : live)
            std::cout << l << '\n';

    std::ifstream in(testDataPath("param_map.txt"));
    ASSERT_TRUE(in) << testDataPath("param_map.txt");
    std::vector<std::string> frozen;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            frozen.push_back(line);
    // Equal lengths must be certain before the loop indexes both lists. Lines are matched by
    // position, so the file has to keep the table's order.
    ASSERT_EQ(frozen.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(live[i], frozen[i]) << "address " << i;
}

TEST(ParamTable, RecordsAreConsistent)
{
    for (const ParamDescriptor& d : paramTable()) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.alternate, kNoAlternate);
        EXPECT_EQ(d.categories, kAllCategories);
        EXPECT_LE(d.min, d.defaultValue);
        EXPECT_LE(d.defaultValue, d.max);
        EXPECT_TRUE(d.size == 1 || d.size == 2);
        // The descriptor's bit must lie within the bits its block owns; masking with the block's
        // bits must not drop anything.
        EXPECT_EQ(d.blockBit & paramBlock(d).blockBits, d.blockBit);
    }
    EXPECT_EQ(paramDescriptor(ParamAddressCount), nullptr);
    EXPECT_EQ(paramDescriptor(0xFFFF), nullptr);
}

TEST(ParamTable, GroupTableEndsWithZeroAndMatchesBlocks)
{
    const auto groups = paramGroups();
    // Six real groups plus the closing entry with id 0. That entry is a terminator, so findGroup
    // must not return it even though it is in the table.
    ASSERT_EQ(groups.size(), 7u);
    EXPECT_EQ(groups.back().id, 0);
    EXPECT_EQ(findGroup(0), nullptr);
    EXPECT_EQ(findGroup(7), nullptr);
    for (const ParamBlockInfo& b : paramBlocks()) {
        if (b.group == 0)
            continue;
        const ParamGroup* g = findGroup(b.group);
        ASSERT_NE(g, nullptr) << b.name;
        EXPECT_EQ(g->count, b.instances) << b.name;
        EXPECT_EQ(g->recordSize, b.recordSize) << b.name;
    }
}

// Every parameter byte of every instance lies in its block, no byte belongs to two parameters,
// and exactly byte 67 and the record padding are left over.
TEST(ParamTable, ImageLayoutHasNoOverlapAndKnownPadding)
{
    // One entry per image byte, holding the address of the parameter that claimed it, or -1 while
    // the byte is free.
    std::vector<int> owner(kImageSize, -1);
    for (const ParamDescriptor& d : paramTable()) {
        const ParamBlockInfo& b = paramBlock(d);
        for (std::uint32_t j = 0; j < instanceCount(d); ++j) {
            // Instances of a grouped parameter lie one record apart. Without a group the step is
            // 0, so an ungrouped parameter with more than one instance would be caught as
            // overlapping itself.
            const std::uint32_t start = imageOffset(d) + j * (d.group ? b.recordSize : 0);
            for (std::uint32_t k = 0; k < elementCount(d) * d.size; ++k) {
                const std::uint32_t at = start + k;
                // This bound has to be asserted before owner is indexed, or a bad offset would
                // read outside the vector.
                ASSERT_LT(at, kImageSize) << d.name;
                ASSERT_LT(at, b.firstByte + b.instances * b.recordSize) << d.name;
                ASSERT_EQ(owner[at], -1)
                    << d.name << " overlaps " << paramTable()[owner[at]].name << " at " << at;
                owner[at] = d.address;
            }
        }
    }
    std::vector<std::uint32_t> unused;
    for (std::uint32_t i = 0; i < kImageSize; ++i)
        if (owner[i] < 0)
            unused.push_back(i);
    // Built from the layout: byte 67, three bytes in each of four 32-byte records from 68 on, and
    // two in each of 36 records of 26 bytes from 1338 on. The first of each kind are 68 + 13 = 81
    // and 1338 + 9 = 1347, and the total is 1 + 12 + 72 = 85 bytes.
    std::vector<std::uint32_t> expected { 67 };
    for (std::uint32_t s = 0; s < 4; ++s)
        for (std::uint32_t off : { 13u, 19u, 23u })
            expected.push_back(68 + 32 * s + off);
    for (std::uint32_t m = 0; m < 36; ++m)
        for (std::uint32_t off : { 9u, 17u })
            expected.push_back(1338 + 26 * m + off);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unused, expected);

    const ParamBlockInfo& last = paramBlocks().back();
    EXPECT_EQ(last.firstByte + last.instances * last.recordSize, kImageSize);
}

TEST(ParamTable, SignedKindsAreThePansBalancesAndMorphSetArrays)
{
    std::vector<std::uint16_t> signedKinds;
    for (const ParamDescriptor& d : paramTable())
        if (isSignedKind(d))
            signedKinds.push_back(d.address);
    EXPECT_EQ(signedKinds,
        (std::vector<std::uint16_t> { ChSendMixBus1Pan, DawSendMixBus1Bal, DawSendFxBusBal, MasterMixBus1Bal,
            MorphSystemId, MorphSystemName }));
    for (const std::uint16_t a : { ChSendMixBus1Pan, DawSendMixBus1Bal, DawSendFxBusBal, MasterMixBus1Bal }) {
        EXPECT_EQ(paramDescriptor(a)->min, -16);
        EXPECT_EQ(paramDescriptor(a)->max, 16);
    }
    EXPECT_EQ(paramKind(*paramDescriptor(MorphSystemName)), 0x0001);
    // Attack has size 2 and signedness 1, which gives 0x0102: signedness in the high byte, size in
    // the low one. Signedness 0 means signed, so the name bytes give 0x0001.
    EXPECT_EQ(paramKind(*paramDescriptor(FxCompAttack)), 0x0102);
}

struct BlobSizeRow {
    const char* name;
    SceneList list;
    bool omitMaster;
    std::uint32_t format;
    std::uint32_t data;
    std::uint32_t blob;
};

class BlobSizes : public ::testing::TestWithParam<BlobSizeRow> { };

// A checksum over sizes, array lengths, instance counts and list membership.
TEST_P(BlobSizes, ComputedFromTheTable)
{
    const BlobSizeRow& row = GetParam();
    const SceneBodySizes s = sceneBodySizes(sceneList(row.list), row.omitMaster);
    EXPECT_EQ(s.format, row.format);
    EXPECT_EQ(s.data, row.data);
    EXPECT_EQ(s.blob(), row.blob);
}

// In each row the blob is format plus data plus 64, for example 648 + 2176 + 64 = 2888. Leaving
// out the master takes 8 bytes from the format and 2 from the data, so the blob shrinks by 10.
const BlobSizeRow kBlobSizes[] = {
    { "FullScene", SceneList::Full, false, 648, 2176, 2888 },
    { "FullSceneWithoutMaster", SceneList::Full, true, 640, 2174, 2878 },
    { "ReducedScene", SceneList::Reduced, false, 512, 2122, 2698 },
    { "MorphingTable", SceneList::Morphing, false, 88, 1904, 2056 },
};
INSTANTIATE_TEST_SUITE_P(Lists, BlobSizes, ::testing::ValuesIn(kBlobSizes), RowName());

TEST(SceneLists, FullListMembership)
{
    EXPECT_TRUE(isInFullSceneList(ChPairOnf));
    EXPECT_TRUE(isInFullSceneList(MasterMixBus1Level));
    EXPECT_TRUE(isInFullSceneList(GtrFxDriveHidMaxOut));
    for (const std::uint16_t a : { DawSendFxBusOnf, SysFsCode, SysSoloOnf, HaInputGain, PatchLoopbackMode })
        EXPECT_FALSE(isInFullSceneList(a)) << paramDescriptor(a)->name;
    // Two addresses with the same prefix answer differently, so the omitted set cannot be told
    // from the name.
    EXPECT_TRUE(isOmittedWithoutMaster(MasterMixBus1Bal));
    EXPECT_FALSE(isOmittedWithoutMaster(MasterMixBus1Onf));
}

// --- typed access ---------------------------------------------------------------------------

struct PlaceRow {
    const char* name;
    std::uint16_t address;
    std::uint16_t channel;
    std::uint16_t index;
    int status; // expected status of getValue
};

class Locate : public ::testing::TestWithParam<PlaceRow> { };

TEST_P(Locate, ChannelAndIndexLimits)
{
    const PlaceRow& row = GetParam();
    ParamMemoryImage image;
    std::int32_t v = 12345;
    EXPECT_EQ(image.model().getValue(row.address, row.channel, row.index, v), row.status);
    if (row.status < 0) {
        EXPECT_EQ(v, 12345) << "a failed read leaves the output alone";
        // A write to the same place fails too and changes nothing.
        if (const ParamDescriptor* d = paramDescriptor(row.address)) {
            const std::vector<std::uint8_t> before(image.bytes().begin(), image.bytes().end());
            // The minimum is a legal value, so the write can fail only because of its place. Clamp
            // and force are both set to show that neither gets round the channel and index checks.
            std::int32_t w = d->min;
            EXPECT_LT(image.model().writeValue(
                          WriteClamp | WriteForce, WriteModeInterface, row.index, w, *d, row.channel),
                0);
            EXPECT_TRUE(std::equal(before.begin(), before.end(), image.bytes().begin()));
            EXPECT_EQ(image.model().notifyMask(), 0u);
        }
    }
}

// Pairs on either side of a limit: the last valid channel is 3 for inputs, 35 for morph slots and
// 1 for head amps, and 0 for the guitar effect and the single block. The index is checked only for
// arrays, 0 to 3 for the id and 0 to 255 for the name; a plain value accepts index 7 and ignores
// it.
const PlaceRow kPlaces[] = {
    { "AddressBeyondTable", 163, 0, 0, StatusBadAddress },
    { "InputChannel3", ChHpfFreq, 3, 0, StatusOk },
    { "InputChannel4", ChHpfFreq, 4, 0, StatusBadChannel },
    { "ChannelStrip4", FxCompRatio, 4, 0, StatusBadChannel },
    { "MorphSet4", MorphSystemId, 4, 0, StatusBadChannel },
    { "MorphSlot35", MorphCompRatio, 35, 0, StatusOk },
    { "MorphSlot36", MorphCompRatio, 36, 0, StatusBadChannel },
    { "HeadAmp1", HaInputGain, 1, 0, StatusOk },
    { "HeadAmp2", HaInputGain, 2, 0, StatusBadChannel },
    { "GuitarEffect1", GtrFxType, 1, 0, StatusBadChannel },
    { "SingleBlock1", SysFsCode, 1, 0, StatusBadChannel },
    { "MorphIdElement3", MorphSystemId, 0, 3, StatusOk },
    { "MorphIdElement4", MorphSystemId, 0, 4, StatusBadIndex },
    { "MorphNameElement255", MorphSystemName, 3, 255, StatusOk },
    { "MorphNameElement256", MorphSystemName, 3, 256, StatusBadIndex },
    { "PlainValueIgnoresIndex", FxCompRatio, 0, 7, StatusOk },
};
INSTANTIATE_TEST_SUITE_P(Places, Locate, ::testing::ValuesIn(kPlaces), RowName());

struct ReadRow {
    const char* name;
    std::uint16_t address;
    // Kept as int so that rows can pass 0 and 8, the numbers just outside the valid queries 1 to
    // 7.
    int what;
    int status;
    std::int32_t value;
};

class ReadValue : public ::testing::TestWithParam<ReadRow> { };

TEST_P(ReadValue, AttributeQueries)
{
    const ReadRow& row = GetParam();
    ParamMemoryImage image;
    std::int32_t v = -999;
    const ParamDescriptor& d = *paramDescriptor(row.address);
    int status = 0;
    const std::uint8_t* place = image.model().locate(d, 0, 0, status);
    EXPECT_EQ(image.model().readValue(static_cast<ReadWhat>(row.what), v, place, d), row.status);
    // The output is compared only on success, so the value 0 in the failing rows has no meaning.
    if (row.status >= 0) {
        EXPECT_EQ(v, row.value);
    }
}

// Query 5 gives the table default of attack, 57, while query 7 gives what a fresh image stores,
// 184. They differ because the strip starts out with the value of its slot 0.
const ReadRow kReads[] = {
    { "PanSize", ChSendMixBus1Pan, 1, StatusOk, 1 },
    { "PanSignedness", ChSendMixBus1Pan, 2, StatusOk, 0 },
    { "PanMax", ChSendMixBus1Pan, 3, StatusOk, 16 },
    { "PanMin", ChSendMixBus1Pan, 4, StatusOk, -16 },
    { "AttackSize", FxCompAttack, 1, StatusOk, 2 },
    { "AttackSignedness", FxCompAttack, 2, StatusOk, 1 },
    { "AttackMax", FxCompAttack, 3, StatusOk, 283 },
    { "AttackMin", FxCompAttack, 4, StatusOk, 57 },
    { "AttackDefault", FxCompAttack, 5, StatusOk, 57 },
    { "AttackStoredIsSlot0", FxCompAttack, 7, StatusOk, 184 },
    { "NameElements", MorphSystemName, 6, StatusOk, 256 },
    { "PlainElements", FxCompAttack, 6, StatusOk, 1 },
    { "QueryZero", FxCompAttack, 0, StatusBadQuery, 0 },
    { "QueryEight", FxCompAttack, 8, StatusBadQuery, 0 },
};
INSTANTIATE_TEST_SUITE_P(Queries, ReadValue, ::testing::ValuesIn(kReads), RowName());

TEST(ReadValue, PlaceOutsideTheImageFails)
{
    ParamMemoryImage image;
    std::uint8_t elsewhere[4] = {};
    std::int32_t v = 0;
    const ParamDescriptor& d = *paramDescriptor(FxCompAttack);
    EXPECT_EQ(image.model().readValue(ReadWhat::Value, v, elsewhere, d), StatusBadPlace);
    // Attack takes two bytes, so a place on the last image byte starts inside but would end one
    // byte past it.
    EXPECT_EQ(image.model().readValue(ReadWhat::Value, v, image.bytes().data() + kImageSize - 1, d),
        StatusBadPlace);

    // A descriptor whose place lies outside the reference block is refused by every access.
    ParamDescriptor foreign = d;
    // Only the default place is changed; address, size and range stay valid, so the refusal must
    // come from the place itself.
    foreign.defaultPlace = elsewhere;
    int status = 0;
    EXPECT_EQ(image.model().locate(foreign, 0, 0, status), nullptr);
    EXPECT_EQ(status, StatusBadPlace);
    std::int32_t w = 100;
    EXPECT_EQ(image.model().writeValue(WriteClamp, WriteModeInterface, 0, w, foreign, 0), StatusBadPlace);

    ParamDescriptor oddSize = d;
    // Sizes in the table are 1 or 2. A size of 3 must give an error, but the test does not fix
    // which one.
    oddSize.size = 3;
    EXPECT_LT(image.model().writeValue(WriteClamp, WriteModeInterface, 0, w, oddSize, 0), 0);
}

} // namespace
} // namespace qb::test
