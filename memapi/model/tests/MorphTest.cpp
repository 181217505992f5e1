/*
 * Exercises the morphing side of the parameter image: storing morph records, computing a strip
 * from its slots, telling whether a strip still matches its morph position, and looking up
 * defaults. Each test builds its own ParamMemoryImage, so no state passes between cases. A table
 * row prepares that image through a Setup function or a record list, then one model call is
 * checked by its result and by the stored values. The numbers rest on 36 slots shared by four
 * strips, nine apiece, with 15 position units from one slot to the next.
 */
#include "memapi/model/MorphImage.h"
#include "memapi/model/MorphingTable.h"
#include "memapi/model/ParamDefaults.h"
#include "memapi/model/ParamMemoryImage.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

using Setup = std::function<void(ParamMemoryImage&)>;

// Rows without preparation need a real function here, because the tests call setup unconditionally
// and an empty std::function would throw.
void noSetup(ParamMemoryImage&) { }

// --- morphing-table records -----------------------------------------------------------------

constexpr MorphTableEntry kEnd { kMorphTableEndAddress, 0, 0, 0, 0 };

// The argument order differs from the entry's: rec(MorphSystemName, 2, 'Z', 5) becomes {
// MorphSystemName, 5, 'Z', 2, 0 }, with the index second and the channel fourth.
MorphTableEntry rec(std::uint16_t address, std::uint16_t channel, std::int32_t value, std::uint16_t index = 0)
{
    return { address, index, value, channel, 0 };
}

struct TableRow {
    const char* name;
    bool stereoLinkStrip0;
    std::vector<MorphTableEntry> records;
    bool fails;
    std::vector<Val> expected;
};

class MorphingTableWrite : public ::testing::TestWithParam<TableRow> { };

TEST_P(MorphingTableWrite, StoresRecordsUpToTheEnd)
{
    const TableRow& row = GetParam();
    ParamMemoryImage image;
    if (row.stereoLinkStrip0)
        poke(image, FxStereoLinkOnf, 0, 1);
    const int status = writeMorphingTable(image.model(), row.records);
    // Only the sign counts: a negative status is a failure. The stored values are checked either
    // way, so a failing row can also show which records were kept.
    EXPECT_EQ(status < 0, row.fails) << status;
    for (const Val& v : row.expected)
        EXPECT_EQ(valueOf(image, v.address, v.channel, v.index), v.value)
            << paramDescriptor(v.address)->name << "[" << v.channel << "][" << v.index << "]";
}

// Slots 0 to 8 belong to strip 0 and 9 to 17 to strip 1, so with the link on slot 3 is mirrored to
// 3 + 9 = 12, which otherwise keeps 181. A ratio of 9999 is cut to 120. Address 300 is skipped
// without an error, while channel 36, one past the last slot, fails the call but does not stop the
// next record from being stored.
const TableRow kTables[] = {
    { "SlotValueStoredAndClamped", false,
        { rec(MorphCompAttack, 3, 250), rec(MorphCompRatio, 3, 9999), kEnd }, false,
        { { MorphCompAttack, 3, 250 }, { MorphCompRatio, 3, 120 }, { MorphCompAttack, 12, 181 } } },
    { "MirroredToTheLinkedStrip", true, { rec(MorphCompAttack, 3, 250), kEnd }, false,
        { { MorphCompAttack, 3, 250 }, { MorphCompAttack, 12, 250 } } },
    { "NameBytesOfAMorphSet", false,
        { rec(MorphSystemName, 2, 'Z', 5), rec(MorphSystemName, 2, -23, 6), kEnd }, false,
        { { MorphSystemName, 2, 'Z', 5 }, { MorphSystemName, 2, -23, 6 }, { MorphSystemName, 3, 's', 5 } } },
    { "UnknownAddressSkipped", false, { rec(300, 0, 1), rec(MorphCompAttack, 0, 100), kEnd }, false,
        { { MorphCompAttack, 0, 100 } } },
    { "BadChannelFailsOthersStay", false,
        { rec(MorphCompAttack, 36, 100), rec(MorphCompAttack, 1, 100), kEnd }, true,
        { { MorphCompAttack, 1, 100 } } },
    { "NothingAfterTheEnd", false, { rec(MorphCompAttack, 0, 100), kEnd, rec(MorphCompAttack, 1, 100) },
        false, { { MorphCompAttack, 0, 100 }, { MorphCompAttack, 1, 165 } } },
    { "NoEndRecordStopsAtTheSpanEnd", false, { rec(MorphCompAttack, 0, 100) }, false,
        { { MorphCompAttack, 0, 100 } } },
};
INSTANTIATE_TEST_SUITE_P(Records, MorphingTableWrite, ::testing::ValuesIn(kTables), RowName());

TEST(MorphingTableWrite, MarksWhatItStoredForTheNextNotification)
{
    ParamMemoryImage image;
    // Slot 4 of a fresh image already holds 215, so the second record changes nothing and must
    // leave no mark; slot 3 gets a new value and must.
    const MorphTableEntry records[] = { rec(MorphCompAttack, 3, 250), rec(MorphCompAttack, 4, 215), kEnd };
    ASSERT_EQ(writeMorphingTable(image.model(), records), 0);
    EXPECT_TRUE(isMarked(image, MorphCompAttack, 3));
    EXPECT_FALSE(isMarked(image, MorphCompAttack, 4)) << "215 was already stored";
    EXPECT_NE(image.model().notifyMask() & paramDescriptor(MorphCompAttack)->blockBit, 0u);
}

// --- morph image and "edited by hand" -------------------------------------------------------

TEST(MorphImage, RecomputesOnlyTheRequestedStrip)
{
    ParamMemoryImage image;
    write(image, { FxCompAttack, 1, 100 });
    write(image, { FxCompAttack, 2, 100 });
    const auto morphed = makeMorphImage(image.model(), 1);
    ASSERT_NE(morphed, nullptr);
    EXPECT_EQ(valueOf(*morphed, FxCompAttack, 1), 184) << "slot 0 of strip 1";
    EXPECT_EQ(valueOf(*morphed, FxCompAttack, 2), 100) << "other strips are copied as they are";
    EXPECT_EQ(valueOf(image, FxCompAttack, 1), 100) << "the current image is only read";
}

TEST(MorphImage, ChannelWithoutAStripGivesAPlainCopy)
{
    ParamMemoryImage image;
    write(image, { FxCompAttack, 3, 100 });
    // Strips are 0 to 3, so 4 is the first channel past them and 0xFFFF the largest the type can
    // hold. Neither counts as an error: the caller still gets an image.
    for (const std::uint16_t channel : { std::uint16_t(4), std::uint16_t(0xFFFF) }) {
        const auto morphed = makeMorphImage(image.model(), channel);
        ASSERT_NE(morphed, nullptr);
        EXPECT_TRUE(std::ranges::equal(morphed->bytes(), image.bytes())) << channel;
    }
}

struct EditedRow {
    const char* name;
    Setup setup;
    std::uint16_t channel;
    // 1 while the strip equals what its morph position gives, 0 once a morphed value differs, so
    // the sense is the reverse of what isMorphEdited suggests.
    int expected;
};

class MorphEdited : public ::testing::TestWithParam<EditedRow> { };

TEST_P(MorphEdited, ComparesTheStripWithItsMorphPosition)
{
    ParamMemoryImage image;
    GetParam().setup(image);
    EXPECT_EQ(isMorphEdited(image.model(), GetParam().channel), GetParam().expected);
}

const EditedRow kEdited[] = {
    { "FreshImage", noSetup, 0, 1 },
    { "RightAfterSettingThePosition",
        [](ParamMemoryImage& i) {
            // Position 37 lies between slot 2 at 30 and slot 3 at 45, so the match must also hold
            // away from an exact slot.
            write(i, { FxMorphValue, 1, 37 });
        },
        1, 1 },
    { "RatioChangedByHand",
        [](ParamMemoryImage& i) {
            write(i, { FxMorphValue, 1, 37 });
            write(i, { FxCompRatio, 1, 1 }, WriteRelative);
        },
        1, 0 },
    { "OtherStripChangedByHand",
        [](ParamMemoryImage& i) {
            write(i, { FxCompRatio, 1, 1 }, WriteRelative);
        },
        0, 1 },
    { "SlotOfThePositionEdited",
        [](ParamMemoryImage& i) {
            // Slot 18 is 2 * 9 + 0, the first slot of strip 2, whose position is still 0. Editing
            // the slot does not carry over to the strip, so the two now differ.
            write(i, { MorphCompRatio, 18, 100 });
        },
        2, 0 },
    { "SlotAwayFromThePositionEdited",
        [](ParamMemoryImage& i) {
            // Slot 26 is 2 * 9 + 8, the last slot of strip 2; at position 0 it has no part in the
            // comparison.
            write(i, { MorphCompRatio, 26, 100 });
        },
        2, 1 },
    { "LastEqValueChangedByHand",
        [](ParamMemoryImage& i) {
            write(i, { FxEqPeqGain, 3, 100 });
        },
        3, 0 },
    { "NonMorphValueChangedByHand",
        [](ParamMemoryImage& i) {
            write(i, { FxCompDrive, 3, 50 });
        },
        3, 1 },
    { "ChannelWithoutAStrip",
        [](ParamMemoryImage& i) {
            // The edit goes to strip 0 but channel 4 is asked; with no strip to compare, the
            // answer stays 1.
            write(i, { FxCompRatio, 0, 99 });
        },
        4, 1 },
};
INSTANTIATE_TEST_SUITE_P(Cases, MorphEdited, ::testing::ValuesIn(kEdited), RowName());

// --- default values -------------------------------------------------------------------------

struct DefaultValueRow {
    const char* name;
    Setup setup;
    std::uint16_t address;
    std::uint16_t channel;
    std::int32_t expected;
};

class InterfaceDefault : public ::testing::TestWithParam<DefaultValueRow> { };

TEST_P(InterfaceDefault, FollowsTheCurrentImageWhereItMust)
{
    ParamMemoryImage image;
    GetParam().setup(image);
    std::array<std::uint8_t, kImageSize> bytes {};
    std::ranges::copy(image.bytes(), bytes.begin());
    // No row expects this number, so a call that returns 0 without setting the output still fails
    // the test.
    std::int32_t value = -12345;
    ASSERT_EQ(defaultValueFor(image.model(), GetParam().address, GetParam().channel, value), 0);
    EXPECT_EQ(value, GetParam().expected);
    EXPECT_TRUE(std::ranges::equal(image.bytes(), bytes)) << "the current image is only read";
}

void reverbType(ParamMemoryImage& i, std::int32_t type)
{
    write(i, { FxRevType, 0, type });
}

// A default has three possible sources. On channel 0, reverb time and diffusion follow the current
// type: time is 23, 6 or 21 for types 0, 1 and 2. Morphed strip values come from the slots at the
// strip's position, 184 for attack at position 0. The other rows get the fixed table default, such
// as 57 for attack on channel 4, which has no strip.
const DefaultValueRow kDefaultValues[] = {
    { "ReverbTimeOfHall", noSetup, FxRevTime, 0, 23 },
    { "ReverbTimeOfRoom", [](ParamMemoryImage& i) { reverbType(i, 1); }, FxRevTime, 0, 6 },
    { "ReverbTimeOfPlate", [](ParamMemoryImage& i) { reverbType(i, 2); }, FxRevTime, 0, 21 },
    { "ReverbTimeEditedStillRoomDefault",
        [](ParamMemoryImage& i) {
            reverbType(i, 1);
            write(i, { FxRevTime, 0, 50 });
        },
        FxRevTime, 0, 6 },
    { "ReverbDiffusionOfRoom", [](ParamMemoryImage& i) { reverbType(i, 1); }, FxRevDiff, 0, 8 },
    { "ReverbBalanceNotSetByType", [](ParamMemoryImage& i) { reverbType(i, 1); }, FxRevBal, 0, 127 },
    { "ReverbOtherChannelTableDefault", [](ParamMemoryImage& i) { reverbType(i, 1); }, FxRevTime, 1, 23 },
    { "ReverbTypeItselfTableDefault", [](ParamMemoryImage& i) { reverbType(i, 1); }, FxRevType, 0, 0 },
    { "AttackAtPositionZero", noSetup, FxCompAttack, 0, 184 },
    { "AttackEditedByHandStillSlotValue",
        [](ParamMemoryImage& i) {
            // The strip now holds 100, but its default is worked out from the slots, so the edit
            // does not show in it.
            write(i, { FxCompAttack, 0, 100 });
        },
        FxCompAttack, 0, 184 },
    { "AttackFromTheStripsOwnSlot",
        [](ParamMemoryImage& i) {
            write(i, { MorphCompAttack, 18, 200 });
        },
        FxCompAttack, 2, 200 },
    { "AttackOfAnotherStripUnaffected",
        [](ParamMemoryImage& i) {
            write(i, { MorphCompAttack, 18, 200 });
        },
        FxCompAttack, 0, 184 },
    { "AttackAtPositionOfSlot1",
        [](ParamMemoryImage& i) {
            // 15 is one slot step, which puts strip 1 on its slot 1; likewise 8 * 15 = 120 reaches
            // slot 8 in the next row.
            write(i, { FxMorphValue, 1, 15 });
        },
        FxCompAttack, 1, 165 },
    { "LastEqValueAtPositionOfSlot8",
        [](ParamMemoryImage& i) {
            write(i, { FxMorphValue, 3, 120 });
        },
        FxEqLsvGain, 3, 144 },
    { "AttackOfAChannelWithoutStrip", noSetup, FxCompAttack, 4, 57 },
    { "PlainParameter",
        [](ParamMemoryImage& i) {
            write(i, { ChSendMixBus1Level, 0, 5 });
        },
        ChSendMixBus1Level, 0, 103 },
    { "DriveIsNotMorphed", noSetup, FxCompDrive, 0, 100 },
};
INSTANTIATE_TEST_SUITE_P(Cases, InterfaceDefault, ::testing::ValuesIn(kDefaultValues), RowName());

TEST(InterfaceDefault, UnknownAddressFails)
{
    const ParamMemoryImage image;
    std::int32_t value = 7;
    EXPECT_EQ(defaultValueFor(image.model(), ParamAddressCount, 0, value), StatusBadAddress);
    EXPECT_EQ(value, 7);
}

} // namespace
} // namespace qb::test
