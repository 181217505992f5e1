/*
 * Checks what one parameter write does to the memory image: the status returned, the value handed
 * back, the bytes stored, and the flags and notify bits left behind. Most cases are table rows run
 * by one body, which applies setup writes, clears their marks, makes a single writeValue call and
 * compares the image with the row. Other tests cover unsigned four-byte bounds, private mode,
 * take-once bookkeeping, descriptors that differ from the table, and the loader forms, which
 * report into a WriteMarks and leave the notify mask at zero. Each test builds its own image, so
 * no state passes between cases.
 */
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

// One case for the Write tests. The rows are positional initializers, so a field added or moved
// here shifts the meaning of every row in kWrites.
struct WriteRow {
    const char* name;
    std::vector<Val> setup; // interface writes before the marks are cleared
    // Values are listed as address, channel, value and then an optional array index, so {
    // MorphSystemName, 0, 'X', 2 } is character 2 of set name 0.
    Val write;
    std::uint16_t flags; // the write's flags (the clamp flag is not implied here)
    int status;
    // writeValue takes the value by reference and hands back what was stored. 130 clamped to 127
    // comes back as 127, while a refused 130 stays 130. Signed byte parameters come back
    // sign-extended: 0xE9 is 233, which reads as 233 - 256 = -23, and an id of 300 clamps to 255
    // and reads as -1.
    std::int32_t stored; // value argument after the write
    std::vector<Val> expect; // values afterwards
    // An empty list is a stronger claim than it looks: the test then also requires the whole
    // notify mask to be zero.
    std::vector<At> marked; // notify-pending afterwards
    // Instances that must stay silent, such as the partner of an unlinked channel or a parameter
    // whose write was refused.
    std::vector<At> unmarked;
};

class Write : public ::testing::TestWithParam<WriteRow> { };

// The setup goes through the same interface writes as the tested one, so pairing and linking rules
// have already run when the write under test starts.
TEST_P(Write, StoresMirrorsAndMarks)
{
    const WriteRow& row = GetParam();
    ParamMemoryImage image;
    // A negative status in the setup ends the case here, since the later checks would otherwise be
    // made against a state the row did not ask for.
    for (const Val& v : row.setup)
        ASSERT_GE(write(image, v), 0) << paramDescriptor(v.address)->name;
    // The setup writes leave marks of their own. Without this call they could satisfy the marked
    // list by accident and would break the unmarked list and the zero mask check.
    image.model().clearMarks();

    // A copy is needed because writeValue changes its argument, and the row is const and is read
    // again for its other fields.
    std::int32_t value = row.write.value;
    EXPECT_EQ(image.model().writeValue(row.flags, WriteModeInterface, row.write.index, value,
                  *paramDescriptor(row.write.address), row.write.channel),
        row.status);
    EXPECT_EQ(value, row.stored);
    for (const Val& v : row.expect)
        EXPECT_EQ(valueOf(image, v.address, v.channel, v.index), v.value)
            << paramDescriptor(v.address)->name << " channel " << v.channel;
    // A change must show in two places: the flag of the exact instance, and the bit of its block
    // in the notify mask. A reader that looks at the mask first would miss a change that set just
    // the flag.
    for (const At& a : row.marked) {
        EXPECT_TRUE(isMarked(image, a.address, a.channel))
            << paramDescriptor(a.address)->name << " " << a.channel;
        EXPECT_NE(image.model().notifyMask() & paramDescriptor(a.address)->blockBit, 0u);
    }
    for (const At& a : row.unmarked)
        EXPECT_FALSE(isMarked(image, a.address, a.channel))
            << paramDescriptor(a.address)->name << " " << a.channel;
    // Rows with marks do not check for extra mask bits; this covers the case where nothing at all
    // may be reported.
    if (row.marked.empty()) {
        EXPECT_EQ(image.model().notifyMask(), 0u);
    }
}

// With this flag an out-of-range value is pulled to the nearest bound and the status says which
// one. Without it the write returns StatusRange, and both the stored value and the argument stay
// as they were.
constexpr std::uint16_t C = WriteClamp;
// The argument is a step added to the stored value, and the bounds apply to the sum: -14 + 20
// gives 6, while -14 - 5 = -19 lies below -16 and is clamped to it.
constexpr std::uint16_t R = WriteRelative;
// Makes a write count as a change even when old and new are equal. Marks are then set, yet
// FxRevType forced to its present 0 leaves an edited FxRevTime of 40 alone, because the type rule
// still sees no difference.
constexpr std::uint16_t F = WriteForce;
// Passed as the channel, this addresses all instances of the parameter's group: 4 channels for
// ChHpfFreq, 36 slots for MorphCompRatio. A parameter with a single block answers
// StatusBadChannel.
constexpr std::uint16_t All = 0xFFFF;

// Pairing alone is enough for levels to be mirrored, because the fader link is on unless it is
// cleared. The unlinked setup therefore has to write 0 to it explicitly.
const std::vector<Val> kPaired01 = { { ChPairOnf, 0, 1 } };
const std::vector<Val> kPaired01Unlinked = { { ChPairOnf, 0, 1 }, { ChFaderLinkOnf, 0, 0 } };
const std::vector<Val> kStrip0Linked = { { FxStereoLinkOnf, 0, 1 } };

// Mirroring follows the parameter. In a pair, ChHpfFreq is copied in both directions, the send
// level just while the fader link is on, and phase and pan not at all. Morph slots come nine to a
// strip, so slot 3 of strip 0 has its partner at 3 + 9 = 12. The partner is compared on its own:
// with the primary already at 50, the write still brings the partner to 50 and marks the partner
// alone. INT_MAX and INT_MIN as relative steps check that the sum is not formed in wrapping 32-bit
// arithmetic.
const WriteRow kWrites[] = {
    { "SameValueIsNoChange", {}, { ChSendMixBus1Level, 0, 103 }, C, StatusOk, 103,
        { { ChSendMixBus1Level, 0, 103 } }, {}, { { ChSendMixBus1Level, 0 } } },
    { "SameValueForcedIsAChange", {}, { ChSendMixBus1Level, 0, 103 }, C | F, StatusOk, 103, {},
        { { ChSendMixBus1Level, 0 } }, {} },
    { "ForcedRuleSeesOldEqualsNew", { { FxRevTime, 0, 40 } }, { FxRevType, 0, 0 }, C | F, StatusOk, 0,
        { { FxRevTime, 0, 40 } }, { { FxRevType, 0 } }, { { FxRevTime, 0 } } },
    { "AboveMaxClamped", {}, { ChSendMixBus1Level, 0, 130 }, C, StatusClampedMax, 127,
        { { ChSendMixBus1Level, 0, 127 } }, { { ChSendMixBus1Level, 0 } }, {} },
    { "AboveMaxWithoutClampFails", {}, { ChSendMixBus1Level, 0, 130 }, 0, StatusRange, 130,
        { { ChSendMixBus1Level, 0, 103 } }, {}, { { ChSendMixBus1Level, 0 } } },
    { "RelativeBelowMinClamped", { { ChSendMixBus1Pan, 0, -14 } }, { ChSendMixBus1Pan, 0, -5 }, C | R,
        StatusClampedMin, -16, { { ChSendMixBus1Pan, 0, -16 } }, { { ChSendMixBus1Pan, 0 } }, {} },
    { "RelativeWithinRange", { { ChSendMixBus1Pan, 0, -14 } }, { ChSendMixBus1Pan, 0, 20 }, C | R, StatusOk,
        6, { { ChSendMixBus1Pan, 0, 6 } }, { { ChSendMixBus1Pan, 0 } }, {} },
    { "RelativeBelowMinWithoutClampFails", { { ChSendMixBus1Pan, 0, -14 } }, { ChSendMixBus1Pan, 0, -5 }, R,
        StatusRange, -5, { { ChSendMixBus1Pan, 0, -14 } }, {}, { { ChSendMixBus1Pan, 0 } } },
    { "RelativeHugeStepDoesNotWrap", {}, { ChSendMixBus1Level, 0, INT_MAX }, C | R, StatusClampedMax, 127,
        { { ChSendMixBus1Level, 0, 127 } }, { { ChSendMixBus1Level, 0 } }, {} },
    { "RelativeHugeNegativeStepDoesNotWrap", { { ChSendMixBus1Pan, 0, -1 } },
        { ChSendMixBus1Pan, 0, INT_MIN }, C | R, StatusClampedMin, -16, { { ChSendMixBus1Pan, 0, -16 } },
        { { ChSendMixBus1Pan, 0 } }, {} },
    { "PanAboveRange", {}, { ChSendMixBus1Pan, 2, 20 }, C, StatusClampedMax, 16,
        { { ChSendMixBus1Pan, 2, 16 } }, { { ChSendMixBus1Pan, 2 } }, {} },
    { "AttackKeepsTwoBytes", {}, { FxCompAttack, 1, 283 }, C, StatusOk, 283, { { FxCompAttack, 1, 283 } },
        { { FxCompAttack, 1 } }, {} },
    { "AttackBelowRange", {}, { FxCompAttack, 1, 10 }, C, StatusClampedMin, 57, { { FxCompAttack, 1, 57 } },
        { { FxCompAttack, 1 } }, {} },
    { "GainKeepsValuesAbove255", {}, { MorphEqHsvGain, 20, 360 }, C, StatusOk, 360,
        { { MorphEqHsvGain, 20, 360 } }, { { MorphEqHsvGain, 20 } }, {} },
    { "PairedUnlinkedLevelStaysOnChannel", kPaired01Unlinked, { ChSendMixBus1Level, 0, 90 }, C, StatusOk, 90,
        { { ChSendMixBus1Level, 0, 90 }, { ChSendMixBus1Level, 1, 103 } }, { { ChSendMixBus1Level, 0 } },
        { { ChSendMixBus1Level, 1 } } },
    { "PairedLinkedLevelMirrored", kPaired01, { ChSendMixBus1Level, 0, 90 }, C, StatusOk, 90,
        { { ChSendMixBus1Level, 0, 90 }, { ChSendMixBus1Level, 1, 90 } },
        { { ChSendMixBus1Level, 0 }, { ChSendMixBus1Level, 1 } }, {} },
    { "PairedOddChannelMirrorsToEven", kPaired01, { ChHpfFreq, 1, 4 }, C, StatusOk, 4,
        { { ChHpfFreq, 0, 4 }, { ChHpfFreq, 1, 4 } }, { { ChHpfFreq, 0 }, { ChHpfFreq, 1 } }, {} },
    { "UnpairedNeverMirrors", {}, { ChHpfFreq, 2, 4 }, C, StatusOk, 4,
        { { ChHpfFreq, 2, 4 }, { ChHpfFreq, 3, 2 } }, { { ChHpfFreq, 2 } }, { { ChHpfFreq, 3 } } },
    { "PairedPhaseNeverMirrored", kPaired01, { ChPhaseOnf, 0, 1 }, C, StatusOk, 1,
        { { ChPhaseOnf, 0, 1 }, { ChPhaseOnf, 1, 0 } }, { { ChPhaseOnf, 0 } }, { { ChPhaseOnf, 1 } } },
    { "PairedPanNeverMirrored", kPaired01, { ChSendMixBus1Pan, 1, 9 }, C, StatusOk, 9,
        { { ChSendMixBus1Pan, 0, 0 }, { ChSendMixBus1Pan, 1, 9 } }, { { ChSendMixBus1Pan, 1 } },
        { { ChSendMixBus1Pan, 0 } } },
    { "FaderLinkRuleLinksBothAndMarksPartner", kPaired01Unlinked, { ChFaderLinkOnf, 1, 1 }, C, StatusOk, 1,
        { { ChFaderLinkOnf, 0, 1 }, { ChFaderLinkOnf, 1, 1 } },
        { { ChFaderLinkOnf, 1 }, { ChFaderLinkOnf, 0 } }, {} },
    { "FaderLinkOnPairCopiesLevel",
        { { ChPairOnf, 2, 1 }, { ChFaderLinkOnf, 2, 0 }, { ChSendMixBus1Level, 3, 40 } },
        { ChFaderLinkOnf, 3, 1 }, C, StatusOk, 1,
        { { ChSendMixBus1Level, 2, 40 }, { ChSendMixBus1Level, 3, 40 } },
        { { ChSendMixBus1Level, 2 }, { ChSendMixBus1Level, 3 } }, {} },
    { "StripParamMirroredWhileLinked", kStrip0Linked, { FxCompRatio, 1, 60 }, C, StatusOk, 60,
        { { FxCompRatio, 0, 60 }, { FxCompRatio, 1, 60 } }, { { FxCompRatio, 0 }, { FxCompRatio, 1 } }, {} },
    { "PartnerBroughtToValueWhenPrimaryUnchanged", { { FxCompDrive, 0, 50 }, { FxStereoLinkOnf, 0, 1 } },
        { FxCompDrive, 0, 50 }, C, StatusOk, 50, { { FxCompDrive, 0, 50 }, { FxCompDrive, 1, 50 } },
        { { FxCompDrive, 1 } }, { { FxCompDrive, 0 } } },
    { "MorphSlot3OfLinkedStrip0AlsoWrites12", kStrip0Linked, { MorphCompRatio, 3, 50 }, C, StatusOk, 50,
        { { MorphCompRatio, 3, 50 }, { MorphCompRatio, 12, 50 } },
        { { MorphCompRatio, 3 }, { MorphCompRatio, 12 } }, {} },
    { "MorphSlot12OfLinkedStrip1AlsoWrites3", { { FxStereoLinkOnf, 1, 1 } }, { MorphCompRatio, 12, 51 }, C,
        StatusOk, 51, { { MorphCompRatio, 3, 51 }, { MorphCompRatio, 12, 51 } }, { { MorphCompRatio, 3 } },
        {} },
    { "MorphSlotOfUnlinkedStripStays", {}, { MorphCompRatio, 3, 50 }, C, StatusOk, 50,
        { { MorphCompRatio, 3, 50 }, { MorphCompRatio, 12, 73 } }, { { MorphCompRatio, 3 } },
        { { MorphCompRatio, 12 } } },
    { "MorphSetNameMirroredWhileLinked", kStrip0Linked, { MorphSystemName, 0, 'X', 2 }, C, StatusOk, 'X',
        { { MorphSystemName, 0, 'X', 2 }, { MorphSystemName, 1, 'X', 2 } }, { { MorphSystemName, 1 } }, {} },
    { "AllInstancesOfGroup", {}, { ChHpfFreq, All, 3 }, C, StatusOk, 3,
        { { ChHpfFreq, 0, 3 }, { ChHpfFreq, 1, 3 }, { ChHpfFreq, 2, 3 }, { ChHpfFreq, 3, 3 } },
        { { ChHpfFreq, 0 }, { ChHpfFreq, 3 } }, {} },
    { "AllInstancesReachesLastMorphSlot", {}, { MorphCompRatio, All, 77 }, C, StatusOk, 77,
        { { MorphCompRatio, 0, 77 }, { MorphCompRatio, 32, 77 }, { MorphCompRatio, 33, 77 },
            { MorphCompRatio, 35, 77 } },
        { { MorphCompRatio, 35 } }, {} },
    { "AllInstancesClampsOnce", {}, { ChSendMixBus1Level, All, 500 }, C, StatusClampedMax, 127,
        { { ChSendMixBus1Level, 0, 127 }, { ChSendMixBus1Level, 3, 127 } }, { { ChSendMixBus1Level, 3 } },
        {} },
    { "AllInstancesOfSingleBlockFails", {}, { DawSendMixBus1Level, All, 50 }, C, StatusBadChannel, 50,
        { { DawSendMixBus1Level, 0, 103 } }, {}, { { DawSendMixBus1Level, 0 } } },
    { "MorphNameHighCharacterKept", {}, { MorphSystemName, 2, 0xE9, 0 }, C, StatusOk, -23,
        { { MorphSystemName, 2, -23, 0 } }, { { MorphSystemName, 2 } }, {} },
    { "MorphNameNegativeCharacterKept", {}, { MorphSystemName, 2, -23, 1 }, C, StatusOk, -23,
        { { MorphSystemName, 2, -23, 1 } }, { { MorphSystemName, 2 } }, {} },
    { "MorphIdBeyondByteClamped", {}, { MorphSystemId, 0, 300, 0 }, C, StatusClampedMax, -1,
        { { MorphSystemId, 0, -1, 0 } }, { { MorphSystemId, 0 } }, {} },
    { "MorphIdBelowByteClamped", {}, { MorphSystemId, 0, -200, 0 }, C, StatusClampedMin, 0,
        { { MorphSystemId, 0, 0, 0 } }, { { MorphSystemId, 0 } }, {} },
};
// GoogleTest needs the generated case names to be unique within the suite and made of letters,
// digits and underscores, so keep to that when naming a row.
INSTANTIATE_TEST_SUITE_P(Cases, Write, ::testing::ValuesIn(kWrites), RowName());

// No table kind is four bytes wide; a descriptor made for the test checks the unsigned path,
// whose bounds compare unsigned (max 0xFFFFFFF0 is -16 as a signed field).
struct WideRow {
    const char* name;
    // Value in place before the tested write. It has to lie within 10 to 0xFFFFFFF0, or the
    // clamping seed write would change it.
    std::uint32_t stored;
    // Carries an unsigned bit pattern for an absolute write, so -1 means 0xFFFFFFFF and exceeds
    // the maximum. For a relative write it is a signed step, and -1000 really moves downwards.
    std::int32_t value;
    std::uint16_t flags;
    int status;
    // What is read back afterwards, compared as unsigned; for a refused write this equals the
    // starting value.
    std::uint32_t result;
};

class WideUnsigned : public ::testing::TestWithParam<WideRow> { };

TEST_P(WideUnsigned, ComparesAndSaturatesUnsigned)
{
    const WideRow& row = GetParam();
    ParamMemoryImage image;
    // Copying a real descriptor keeps the address and block of FxRevTime, so the image can locate
    // the value. The size, sign and bounds set below are what the test is about.
    ParamDescriptor wide = *paramDescriptor(FxRevTime);
    wide.size = 4;
    wide.signedness = 1;
    wide.min = 10;
    // The bound field is signed, so the pattern is stored as -16. A signed comparison would put
    // this maximum below the minimum of 10 and reject every value.
    wide.max = static_cast<std::int32_t>(0xFFFFFFF0u);
    std::int32_t v = static_cast<std::int32_t>(row.stored);
    // Private mode seeds the starting value without notifying, and the assertion stops the case if
    // the seed is refused.
    ASSERT_GE(image.model().writeValue(WriteClamp, WriteModePrivate, 0, v, wide, 0), 0);
    // The seed call may have written back into v, so it is loaded again before the tested write.
    v = row.value;
    EXPECT_EQ(image.model().writeValue(row.flags, WriteModePrivate, 0, v, wide, 0), row.status);
    std::int32_t read = 0;
    int status = 0;
    // The read uses the altered descriptor too, so all four bytes come back. With the table's own
    // descriptor the width and sign handling would be those of FxRevTime.
    ASSERT_EQ(
        image.model().readValue(ReadWhat::Value, read, image.model().locate(wide, 0, 0, status), wide), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(read), row.result);
}

// 20 - 1000 must stop at zero and then rise to the minimum of 10, not wrap to a huge number.
// Upwards, 0xFFFFFFE0 + 0x7FFFFFFF would wrap to 0x7FFFFFDF, which lies inside the range and would
// pass as StatusOk; the expected result is the maximum with StatusClampedMax.
const WideRow kWide[] = {
    { "AboveSignedRange", 20, static_cast<std::int32_t>(0xC0000000u), WriteClamp, StatusOk, 0xC0000000u },
    { "BelowMinClamped", 20, 5, WriteClamp, StatusClampedMin, 10 },
    { "AboveMaxClamped", 20, -1, WriteClamp, StatusClampedMax, 0xFFFFFFF0u },
    { "AboveMaxWithoutClampFails", 20, -1, 0, StatusRange, 20 },
    { "RelativeBelowZeroSaturatesThenClamps", 20, -1000, WriteClamp | WriteRelative, StatusClampedMin, 10 },
    { "RelativeAboveTopClamped", 0xFFFFFFE0u, 0x7FFFFFFF, WriteClamp | WriteRelative, StatusClampedMax,
        0xFFFFFFF0u },
    { "RelativeWithin", 0x80000000u, 16, WriteClamp | WriteRelative, StatusOk, 0x80000010u },
};
INSTANTIATE_TEST_SUITE_P(Cases, WideUnsigned, ::testing::ValuesIn(kWide), RowName());

// The value 80 differs from the initial 103, so this is a real change, and the absence of marks
// comes from the mode and not from an equal value.
TEST(WriteModes, PrivateModeStoresWithoutNotifying)
{
    ParamMemoryImage image;
    std::int32_t v = 80;
    EXPECT_EQ(
        image.model().writeValue(WriteClamp, WriteModePrivate, 0, v, *paramDescriptor(ChSendMixBus1Level), 1),
        StatusOk);
    EXPECT_EQ(valueOf(image, ChSendMixBus1Level, 1), 80);
    EXPECT_FALSE(isMarked(image, ChSendMixBus1Level, 1));
    EXPECT_EQ(image.model().notifyMask(), 0u);
}

// The optional last argument collects the block bits of this one call, including blocks that a
// rule touched in passing.
TEST(WriteModes, MarksReportWhatChanged)
{
    ParamMemoryImage image;
    WriteMarks marks;
    std::int32_t v = 1;
    image.model().writeValue(
        WriteClamp, WriteModeInterface, 0, v, *paramDescriptor(ChSendMixBus1SoloOnf), 2, &marks);
    // One solo switch sets two bits, since the write also updates SysSoloOnf, which lives in
    // another block.
    EXPECT_EQ(marks.blockBits, 0x2u | 0x10000u) << "the solo switch and the system solo state";
    EXPECT_TRUE(isMarked(image, SysSoloOnf, 0));

    // A fresh WriteMarks is used because the first one already holds bits. Repeating the same
    // value changes nothing, so this one has to stay empty.
    WriteMarks none;
    v = 1;
    image.model().writeValue(
        WriteClamp, WriteModeInterface, 0, v, *paramDescriptor(ChSendMixBus1SoloOnf), 2, &none);
    EXPECT_FALSE(none.any());
}

TEST(WriteModes, NotifyBookkeepingIsTakenOnce)
{
    ParamMemoryImage image;
    ASSERT_GE(write(image, { FxRevRoomSize, 0, 10 }), 0);
    // Taking the mask clears it but leaves the flags of the instances, which are taken one by one
    // below. The two steps are independent, so a reader has to do both.
    EXPECT_EQ(image.model().takeNotifyMask(), 0x400u);
    EXPECT_EQ(image.model().notifyMask(), 0u);
    EXPECT_TRUE(image.model().takeNotifyPending(FxRevRoomSize, 0));
    EXPECT_FALSE(image.model().takeNotifyPending(FxRevRoomSize, 0));
    EXPECT_FALSE(image.model().takeNotifyPending(FxRevRoomSize, 1)) << "no such instance";
    // ParamAddressCount is one past the last valid address, so the lookup has to answer false
    // instead of indexing the flag words with it.
    EXPECT_FALSE(image.model().takeNotifyPending(ParamAddressCount, 0));
}

// A descriptor built outside the table (as the tests above do) can describe more instances
// than the table row it names; its marks must never land in another parameter's flag word.
TEST(WriteModes, ForeignDescriptorMarksOnlyItsOwnWords)
{
    ParamMemoryImage image;
    ParamDescriptor foreign = *paramDescriptor(DawSendMixBus1Level);
    // The table gives this parameter a single instance. With the morph slot group the descriptor
    // admits channel 30, so the write goes through while the table has no flag word for that
    // instance.
    foreign.group = MorphSlotGroup;
    std::int32_t v = 5;
    ASSERT_GE(image.model().writeValue(WriteClamp, WriteModeInterface, 0, v, foreign, 30), 0);
    // Sweeps the flag words of the whole table. If the flag index were computed from channel 30
    // without a bound check, the mark would show up in a parameter further on.
    for (const ParamDescriptor& d : paramTable())
        for (std::uint16_t j = 0; j < instanceCount(d); ++j)
            EXPECT_EQ(image.model().flagWord(d.address, j), 0u) << d.name << " " << j;
    foreign.address = 500;
    // Force makes the write count as a change whatever the memory holds, so the marking step is
    // reached with this address. The write itself must still succeed.
    EXPECT_GE(image.model().writeValue(WriteClamp | WriteForce, WriteModeInterface, 0, v, foreign, 3), 0);
}

// The loaders' forms report their marks instead of collecting them in the notify mask.
TEST(LoaderWrites, SceneFormClampsMarksAndNeverMirrors)
{
    ParamMemoryImage image;
    ASSERT_GE(write(image, { FxStereoLinkOnf, 0, 1 }), 0);
    // The link was set through an interface write, which leaves a notify bit; the zero mask
    // expected at the end needs it gone.
    image.model().clearMarks();
    WriteMarks marks;
    EXPECT_EQ(
        image.model().writeSceneValue(0, 500, *paramDescriptor(FxCompRatio), 0, marks), StatusClampedMax);
    EXPECT_EQ(valueOf(image, FxCompRatio, 0), 120);
    // The strips are linked, and an interface write would have copied the ratio to strip 1. Here
    // the partner keeps its initial 30 while 500 is clamped to 120 on strip 0.
    EXPECT_EQ(valueOf(image, FxCompRatio, 1), 30) << "no mirroring";
    EXPECT_TRUE(isMarked(image, FxCompRatio, 0));
    EXPECT_EQ(marks.blockBits, 0x200u);
    EXPECT_EQ(image.model().notifyMask(), 0u);
}

TEST(LoaderWrites, MorphTableFormMirrorsToLinkedStrip)
{
    ParamMemoryImage image;
    ASSERT_GE(write(image, { FxStereoLinkOnf, 2, 1 }), 0);
    image.model().clearMarks();
    WriteMarks marks;
    // Strip 2 owns slots 18 to 26, so 18 + 4 is its slot 4. The linked strip 3 begins nine slots
    // later, which puts the copy at 22 + 9 = 31.
    EXPECT_EQ(
        image.model().writeMorphTableValue(0, 99, *paramDescriptor(MorphCompRatio), 18 + 4, marks), StatusOk);
    EXPECT_EQ(valueOf(image, MorphCompRatio, 22), 99);
    EXPECT_EQ(valueOf(image, MorphCompRatio, 31), 99);
    // Both slots belong to the same kind of block, so two stored values still give a single bit.
    EXPECT_EQ(marks.blockBits, 0x20000u);
    EXPECT_EQ(image.model().notifyMask(), 0u);
}

TEST(LoaderWrites, SceneFormRunsTheRule)
{
    ParamMemoryImage image;
    WriteMarks marks;
    EXPECT_EQ(image.model().writeSceneValue(0, 2, *paramDescriptor(FxRevType), 0, marks), StatusOk);
    // The reverb time was not written here. The change of type loads the defaults of type 2, whose
    // time is 21, and marks them as changed as well.
    EXPECT_EQ(valueOf(image, FxRevTime, 0), 21);
    EXPECT_TRUE(isMarked(image, FxRevTime, 0));
    EXPECT_EQ(marks.blockBits, 0x400u);
}

} // namespace
} // namespace qb::test
