/*
 * Plays short sequences of writes, insertions, removals and pokes on a new image and checks how
 * the model's rules carry each change to other parameters. Every table row is one scenario; the
 * helper functions build its steps, and the test body runs them in order on the same image,
 * checking the status of each. Marks are cleared just before the last step, so the final values
 * reflect the whole sequence while the marks reflect that step alone.
 */
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

// Serves as a sentinel: a step carrying it is checked with >= 0 instead of for one exact status.
constexpr int kSucceeds = INT_MIN; // any status >= 0

// One record serves all four kinds, so the meaning of address and value depends on kind. The
// helpers below fill it in, which keeps the rows from mixing the meanings up.
struct Step {
    enum Kind { Write, Insert, Remove, Poke } kind;
    std::uint16_t address; // parameter, or effect kind for Insert/Remove
    std::uint16_t channel;
    std::int32_t value; // written value, or insert point
    int status;
    // Passed on for Write steps only; the other kinds ignore it.
    std::uint16_t flags = 0;
};

// Accepts any non-negative status, so a write that has to be refused cannot be expressed with this
// helper.
Step W(std::uint16_t a, std::uint16_t ch, std::int32_t v, std::uint16_t flags = 0)
{
    return { Step::Write, a, ch, v, kSucceeds, flags };
}
// The status parameter is unsigned to take the effect codes directly. Rows that expect
// StatusBadArgument cast it, and the cast back to int here restores the same value.
Step Ins(int kind, std::uint16_t ch, int point, std::uint32_t status = EffectDone)
{
    return { Step::Insert, static_cast<std::uint16_t>(kind), ch, point, static_cast<int>(status) };
}
// A removal has no insert point, so value stays 0.
Step Rem(int kind, std::uint16_t ch, std::uint32_t status = EffectDone)
{
    return { Step::Remove, static_cast<std::uint16_t>(kind), ch, 0, static_cast<int>(status) };
}
// Sets up states that an ordinary write would not leave behind. Writing ChFaderLinkOnf 0 to
// channel 1 would unlink channel 0 too, for instance, so the row that needs only the odd channel
// unlinked pokes it.
Step Poke(std::uint16_t a, std::uint16_t ch, std::uint8_t v)
{
    return { Step::Poke, a, ch, v, 0 };
}

struct Scenario {
    const char* name;
    std::vector<Step> steps; // marks are cleared before the last step
    // Read after the last step, so these values show the sum of all steps.
    std::vector<Val> expect;
    // Each entry needs both its own flag and its block's bit in the notify mask.
    std::vector<At> marked;
    std::vector<At> unmarked;
};

class LinkedParams : public ::testing::TestWithParam<Scenario> { };

TEST_P(LinkedParams, Scenario)
{
    const Scenario& sc = GetParam();
    // Each row gets its own image, so rows do not depend on one another or on their order.
    ParamMemoryImage image;
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        const Step& s = sc.steps[i];
        // Adds the step's index to any failure message, since all steps share the same checks.
        SCOPED_TRACE("step " + std::to_string(i));
        // Only the last step is under test for marks; the earlier ones just prepare the state and
        // would otherwise leave their own. In a row with a single step the clearing comes before
        // that step.
        if (i + 1 == sc.steps.size())
            image.model().clearMarks();
        // A Poke has no result, so this zero stands and matches the status 0 its helper stores.
        int status = 0;
        switch (s.kind) {
        case Step::Write:
            // The element index is left out, so Write steps reach element 0 only.
            status = write(image, { s.address, s.channel, s.value }, s.flags);
            break;
        case Step::Insert:
            // Goes to the model directly, as the insertion rules are what is being tested. An
            // insert point of 0 means pre and 1 means post, as the expected patches in the rows
            // show.
            status = image.model().insertEffect(
                s.address, s.channel, static_cast<std::uint8_t>(s.value), WriteModeInterface);
            break;
        case Step::Remove:
            status = image.model().removeEffect(s.address, s.channel, WriteModeInterface);
            break;
        case Step::Poke:
            poke(image, s.address, s.channel, static_cast<std::uint8_t>(s.value));
            break;
        }
        // A mismatch does not end the test, so the later steps still run and the value checks
        // below show where the model ended up.
        if (s.status == kSucceeds)
            EXPECT_GE(status, 0);
        else
            EXPECT_EQ(static_cast<std::uint32_t>(status), static_cast<std::uint32_t>(s.status))
                << std::hex << status;
    }
    // The message dereferences the descriptor, so rows may only name addresses that exist in the
    // parameter table.
    for (const Val& v : sc.expect)
        EXPECT_EQ(valueOf(image, v.address, v.channel, v.index), v.value)
            << paramDescriptor(v.address)->name << " channel " << v.channel;
    for (const At& a : sc.marked) {
        EXPECT_TRUE(isMarked(image, a.address, a.channel))
            << paramDescriptor(a.address)->name << " " << a.channel;
        // The instance flag alone is not enough: without the block's bit the mask would not show
        // that anything in the block changed.
        EXPECT_NE(image.model().notifyMask() & paramDescriptor(a.address)->blockBit, 0u)
            << paramDescriptor(a.address)->name;
    }
    // The block bit is not checked here, because another parameter of the same block may rightly
    // have set it. Inserting a strip on channel 0 can mark that channel's patch and leave channel
    // 1's unmarked, though both belong to one parameter.
    for (const At& a : sc.unmarked)
        EXPECT_FALSE(isMarked(image, a.address, a.channel))
            << paramDescriptor(a.address)->name << " " << a.channel;
}

constexpr int Strip = EffectKindChannelStrip;
// With the guitar effect placed, a mono strip needs three of the four slots free: strips on
// channels 0 and 1 leave two, so one on channel 2 is refused. The guitar effect itself needs two,
// so three mono strips, which leave one, keep it out.
constexpr int Guitar = EffectKindGuitar;

// Compressor and EQ values of one strip in morph-slot order, for the morph-position rows.
std::vector<Val> stripValues(std::uint16_t strip, const std::array<std::int32_t, kMorphValueCount>& v)
{
    std::vector<Val> out;
    // Pairs v[i] with the i-th morph-controlled parameter, so a change to that order means
    // reordering the numbers in the rows. A row with too few numbers still compiles and expects
    // zero for the rest.
    for (unsigned i = 0; i < kMorphValueCount; ++i)
        out.push_back({ morphControlledParams()[i], strip, v[i] });
    return out;
}

// Sixteen expectations, four patches on each of four channels, show that a refused or removed
// effect left nothing behind on any channel.
std::vector<Val> noEffects()
{
    std::vector<Val> out;
    for (std::uint16_t ch = 0; ch < 4; ++ch)
        for (const std::uint16_t a :
            { ChFxInsPrePatch, ChFxInsPostPatch, ChGtrFxInsPrePatch, ChGtrFxInsPostPatch })
            out.push_back({ a, ch, 0 });
    return out;
}

// A patch value n names strip n - 1, so when channel 2 moves from patch 1 to 2, its ratio of 77
// moves from strip 0 to strip 1. Fifteen morph positions lie between neighbouring slots, which
// makes 15 slot 1 and 120 slot 8. Position 7 gives the first value as 184 + (165 - 184) * 7 / 15 =
// 175.13, and the fraction is dropped, leaving 175. In the clamping row, instance 17 is slot 8 of
// strip 1 (9 + 8), and its poked 200 arrives as 124.
const Scenario kScenarios[] = {
    // Slot moves.
    { "StripOnChannel2ThenChannel0", { Ins(Strip, 2, 0), W(FxCompRatio, 0, 77), Ins(Strip, 0, 0) },
        { { ChFxInsPrePatch, 0, 1 }, { ChFxInsPrePatch, 2, 2 }, { FxCompRatio, 1, 77 },
            { FxCompRatio, 0, 30 } },
        { { ChFxInsPrePatch, 0 }, { ChFxInsPrePatch, 2 }, { FxCompRatio, 0 }, { FxCompRatio, 1 } },
        { { ChFxInsPrePatch, 1 } } },
    { "MonoStripsPackInFrontOfFreeSlots",
        { Ins(Strip, 0, 0), Ins(Strip, 1, 1), Ins(Strip, 2, 0), Rem(Strip, 1) },
        { { ChFxInsPrePatch, 2, 1 }, { ChFxInsPrePatch, 0, 2 }, { ChFxInsPostPatch, 1, 0 } },
        { { ChFxInsPostPatch, 1 }, { ChFxInsPrePatch, 0 } }, { { ChFxInsPrePatch, 2 } } },
    { "StripMovesToOtherInsertPoint", { Ins(Strip, 1, 0), Ins(Strip, 1, 1) },
        { { ChFxInsPrePatch, 1, 0 }, { ChFxInsPostPatch, 1, 1 } },
        { { ChFxInsPrePatch, 1 }, { ChFxInsPostPatch, 1 } }, {} },
    { "StripAlreadyAtInsertPoint", { Ins(Strip, 1, 0), Ins(Strip, 1, 0, EffectRefusedHeld) },
        { { ChFxInsPrePatch, 1, 1 } }, {}, { { ChFxInsPrePatch, 1 } } },
    { "PairedStripMovesBothChannels", { W(ChPairOnf, 0, 1), Ins(Strip, 0, 0), Ins(Strip, 1, 1) },
        { { ChFxInsPrePatch, 0, 0 }, { ChFxInsPrePatch, 1, 0 }, { ChFxInsPostPatch, 0, 1 },
            { ChFxInsPostPatch, 1, 2 } },
        {}, {} },
    { "RemovingStereoStripFreesBothSlots",
        { W(ChPairOnf, 0, 1), Ins(Strip, 0, 0), Ins(Strip, 2, 1), Rem(Strip, 1) },
        { { ChFxInsPrePatch, 0, 0 }, { ChFxInsPrePatch, 1, 0 }, { ChFxInsPostPatch, 2, 1 },
            { FxStereoLinkOnf, 0, 0 } },
        { { ChFxInsPrePatch, 0 }, { ChFxInsPrePatch, 1 }, { ChFxInsPostPatch, 2 } }, {} },
    { "StereoStripWrittenIntoLastSlotLeavesNoRoom",
        { W(ChPairOnf, 0, 1), W(ChPairOnf, 2, 1), W(ChFxInsPrePatch, 2, 4), Ins(Strip, 0, 0, EffectNoUnits) },
        { { ChFxInsPrePatch, 0, 0 }, { ChFxInsPrePatch, 1, 0 } }, {}, {} },
    { "NothingToRemove", { Rem(Strip, 1, EffectNothingToRemove), Rem(Guitar, 1, EffectNothingToRemove) },
        noEffects(), {}, {} },
    { "UnknownEffectKind", { Ins(2, 0, 0, EffectRefusedType), Rem(7, 0, EffectRefusedType) }, noEffects(), {},
        {} },
    { "ChannelBeyondInputs", { Ins(Strip, 4, 0, static_cast<std::uint32_t>(StatusBadArgument)) }, noEffects(),
        {}, {} },
    { "InsertPointBeyondPost", { Ins(Guitar, 0, 2, static_cast<std::uint32_t>(StatusBadArgument)) },
        noEffects(), {}, {} },

    // Pairing and unpairing.
    { "PairingMergesMonoStripIntoStereo", { Ins(Strip, 0, 0), W(FxCompRatio, 0, 77), W(ChPairOnf, 0, 1) },
        { { ChPairOnf, 1, 1 }, { FxStereoLinkOnf, 0, 1 }, { FxStereoLinkOnf, 1, 1 }, { FxCompRatio, 0, 77 },
            { FxCompRatio, 1, 77 }, { ChFxInsPrePatch, 0, 1 }, { ChFxInsPrePatch, 1, 2 } },
        { { ChPairOnf, 1 }, { ChFxInsPrePatch, 1 }, { FxCompRatio, 1 } }, {} },
    { "UnpairingSplitsStereoIntoTwoMono",
        { Ins(Strip, 0, 0), W(FxCompRatio, 0, 77), W(ChPairOnf, 0, 1), W(ChPairOnf, 1, 0) },
        { { ChPairOnf, 0, 0 }, { FxStereoLinkOnf, 0, 0 }, { FxStereoLinkOnf, 1, 0 }, { FxCompRatio, 0, 77 },
            { FxCompRatio, 1, 77 }, { ChFxInsPrePatch, 0, 2 }, { ChFxInsPrePatch, 1, 1 } },
        { { ChPairOnf, 0 }, { FxStereoLinkOnf, 0 } }, {} },
    { "PairingRefusedByBudgetLeavesPairWithoutStrip",
        { Ins(Guitar, 3, 0), Ins(Strip, 0, 0), Ins(Strip, 2, 0), W(ChPairOnf, 0, 1) },
        { { ChPairOnf, 1, 1 }, { ChFxInsPrePatch, 0, 0 }, { ChFxInsPrePatch, 1, 0 },
            { ChFxInsPrePatch, 2, 1 }, { ChGtrFxInsPrePatch, 3, 1 } },
        { { ChFxInsPrePatch, 0 } }, { { ChFxInsPrePatch, 2 } } },
    { "PairingCopiesRecordButKeepsChannelOwnSettings",
        { W(ChHpfOnf, 0, 1), W(ChSendMixBus1Pan, 1, -5), W(ChPhaseOnf, 1, 1), W(ChSendMixBus1Level, 1, 50),
            W(ChPairOnf, 0, 1) },
        { { ChHpfOnf, 1, 1 }, { ChSendMixBus1Pan, 1, -5 }, { ChPhaseOnf, 1, 1 },
            { ChSendMixBus1Level, 1, 103 } },
        { { ChHpfOnf, 1 }, { ChSendMixBus1Level, 1 }, { ChPairOnf, 0 } }, { { ChPhaseOnf, 1 } } },
    { "PairingKeepsOddLevelWhenOddUnlinked",
        { Poke(ChFaderLinkOnf, 1, 0), W(ChSendMixBus1Level, 1, 50), W(ChPairOnf, 0, 1) },
        { { ChSendMixBus1Level, 1, 50 }, { ChFaderLinkOnf, 1, 1 } }, { { ChFaderLinkOnf, 1 } }, {} },
    { "PairingRemovesGuitar", { Ins(Guitar, 1, 0), W(ChPairOnf, 1, 1) },
        { { ChGtrFxInsPrePatch, 1, 0 }, { ChPairOnf, 0, 1 } },
        { { ChGtrFxInsPrePatch, 1 }, { GtrFxType, 0 } }, {} },
    { "FaderLinkOffUnlinksAndMarksPartner", { W(ChFaderLinkOnf, 2, 0) },
        { { ChFaderLinkOnf, 2, 0 }, { ChFaderLinkOnf, 3, 0 } },
        { { ChFaderLinkOnf, 2 }, { ChFaderLinkOnf, 3 } }, {} },

    // The DSP budget with the guitar effect.
    { "StereoNextToGuitarAndMonoRefused",
        { W(ChPairOnf, 0, 1), Ins(Guitar, 3, 0), Ins(Strip, 2, 0), Ins(Strip, 0, 0, EffectNoUnits) },
        { { ChFxInsPrePatch, 0, 0 }, { ChFxInsPrePatch, 1, 0 }, { ChFxInsPrePatch, 2, 1 } }, {},
        { { ChFxInsPrePatch, 0 } } },
    { "StereoNextToGuitarAlone", { W(ChPairOnf, 0, 1), Ins(Guitar, 3, 0), Ins(Strip, 0, 0) },
        { { ChFxInsPrePatch, 0, 1 }, { ChFxInsPrePatch, 1, 2 }, { FxStereoLinkOnf, 0, 1 },
            { FxStereoLinkOnf, 1, 1 } },
        { { ChFxInsPrePatch, 0 }, { ChFxInsPrePatch, 1 } }, {} },
    { "MonoNextToGuitarNeedsThreeFreeSlots",
        { Ins(Guitar, 3, 0), Ins(Strip, 0, 0), Ins(Strip, 1, 0), Ins(Strip, 2, 0, EffectNoUnits) },
        { { ChFxInsPrePatch, 2, 0 } }, {}, {} },
    { "GuitarOnChannelWithStrip", { Ins(Strip, 2, 0), Ins(Guitar, 2, 0, EffectHoldsStrip) },
        { { ChGtrFxInsPrePatch, 2, 0 } }, {}, {} },
    { "GuitarOnPairedChannel", { W(ChPairOnf, 2, 1), Ins(Guitar, 3, 1, EffectRefusedType) },
        { { ChGtrFxInsPostPatch, 3, 0 } }, {}, {} },
    { "SecondGuitar", { Ins(Guitar, 0, 0), Ins(Guitar, 2, 1, EffectNoUnits) },
        { { ChGtrFxInsPrePatch, 0, 1 }, { ChGtrFxInsPostPatch, 2, 0 } }, {}, {} },
    { "GuitarTooFewSlots",
        { Ins(Strip, 0, 0), Ins(Strip, 1, 0), Ins(Strip, 2, 0), Ins(Guitar, 3, 0, EffectNoUnits) },
        { { ChGtrFxInsPrePatch, 3, 0 } }, {}, {} },
    { "StripOnGuitarChannel", { Ins(Guitar, 1, 0), Ins(Strip, 1, 0, EffectHoldsGuitar) },
        { { ChFxInsPrePatch, 1, 0 } }, {}, {} },
    { "GuitarInsertResetsAmpBlock", { W(GtrFxCleanBass, 0, 5), Ins(Guitar, 0, 1) },
        { { GtrFxCleanBass, 0, 61 }, { ChGtrFxInsPostPatch, 0, 1 } },
        { { GtrFxCleanBass, 0 }, { GtrFxDriveHidMaxOut, 0 }, { ChGtrFxInsPostPatch, 0 } },
        { { ChGtrFxInsPrePatch, 0 } } },
    { "GuitarMovesToOtherInsertPoint", { Ins(Guitar, 2, 0), W(GtrFxCleanBass, 0, 5), Ins(Guitar, 2, 1) },
        { { GtrFxCleanBass, 0, 5 }, { ChGtrFxInsPrePatch, 2, 0 }, { ChGtrFxInsPostPatch, 2, 1 } },
        { { ChGtrFxInsPrePatch, 2 }, { ChGtrFxInsPostPatch, 2 } }, { { GtrFxCleanBass, 0 } } },

    // 176.4 and 192 kHz leave no DSP for effects.
    { "HighSampleRateRemovesEveryEffect",
        { W(ChPairOnf, 0, 1), Ins(Strip, 0, 1), Ins(Guitar, 3, 0), W(SysFsCode, 0, 5) }, noEffects(),
        { { ChFxInsPostPatch, 0 }, { ChFxInsPostPatch, 1 }, { ChGtrFxInsPrePatch, 3 } }, {} },
    { "HighSampleRateRefusesStrip", { W(SysFsCode, 0, 5), Ins(Strip, 3, 0, EffectRefusedHeld) }, noEffects(),
        {}, {} },
    { "HighSampleRateRefusesGuitar", { W(SysFsCode, 0, 4), Ins(Guitar, 2, 0, EffectRefusedHeld) },
        noEffects(), {}, {} },

    // Reverb and guitar types bring their defaults.
    { "ReverbRoomDefaults", { W(FxRevBal, 0, 90), W(FxRevType, 0, 1) },
        { { FxRevTime, 0, 6 }, { FxRevDiff, 0, 8 }, { FxRevHpf, 0, 6 }, { FxRevLpf, 0, 47 },
            { FxRevRoomSize, 0, 15 }, { FxRevHighRatio, 0, 7 }, { FxRevLowRatio, 0, 11 },
            { FxRevDecay, 0, 15 }, { FxRevLowFreq, 0, 32 }, { FxRevBal, 0, 90 } },
        { { FxRevTime, 0 }, { FxRevDecay, 0 }, { FxRevLowFreq, 0 } }, { { FxRevBal, 0 } } },
    { "ReverbPlateDefaults", { W(FxRevType, 0, 2) },
        { { FxRevTime, 0, 21 }, { FxRevHpf, 0, 12 }, { FxRevLpf, 0, 52 }, { FxRevDecay, 0, 5 } }, {}, {} },
    { "ReverbSameTypeAgainChangesNothing", { W(FxRevType, 0, 1), W(FxRevTime, 0, 40), W(FxRevType, 0, 1) },
        { { FxRevTime, 0, 40 } }, {}, { { FxRevTime, 0 }, { FxRevType, 0 } } },
    { "ReverbSameTypeForcedChangesNothing",
        { W(FxRevType, 0, 1), W(FxRevTime, 0, 40), W(FxRevType, 0, 1, WriteForce) }, { { FxRevTime, 0, 40 } },
        { { FxRevType, 0 } }, { { FxRevTime, 0 } } },
    { "GuitarLeadResetsOnlyLead",
        { W(GtrFxCleanBass, 0, 10), W(GtrFxCrunchBass, 0, 13), W(GtrFxLeadBass, 0, 11),
            W(GtrFxDriveBass, 0, 12), W(GtrFxType, 0, 2) },
        { { GtrFxCleanBass, 0, 10 }, { GtrFxCrunchBass, 0, 13 }, { GtrFxLeadBass, 0, 66 },
            { GtrFxDriveBass, 0, 12 } },
        { { GtrFxLeadSensitivity, 0 }, { GtrFxLeadBass, 0 }, { GtrFxLeadHidMaxOut, 0 } },
        { { GtrFxCleanBass, 0 }, { GtrFxDriveType, 0 } } },

    // Solo.
    { "SoloOnChannel2SetsSystemSolo", { W(ChSendMixBus1SoloOnf, 2, 1) }, { { SysSoloOnf, 0, 1 } },
        { { SysSoloOnf, 0 }, { ChSendMixBus1SoloOnf, 2 } }, {} },
    { "SoloOffClearsSystemSolo", { W(ChSendMixBus1SoloOnf, 2, 1), W(ChSendMixBus1SoloOnf, 2, 0) },
        { { SysSoloOnf, 0, 0 } }, { { SysSoloOnf, 0 } }, {} },
    { "SoloOffKeepsOtherSolo",
        { W(DawSendMixBus1SoloOnf, 0, 1), W(ChSendMixBus1SoloOnf, 2, 1), W(ChSendMixBus1SoloOnf, 2, 0) },
        { { SysSoloOnf, 0, 1 } }, { { ChSendMixBus1SoloOnf, 2 } }, { { SysSoloOnf, 0 } } },
    { "SystemSoloFollowsItsSources", { W(SysSoloOnf, 0, 1) }, { { SysSoloOnf, 0, 0 } }, { { SysSoloOnf, 0 } },
        {} },

    // Morph position.
    { "MorphPosition0IsSlot0", { W(FxCompRatio, 1, 100), W(FxMorphValue, 1, 0, WriteForce) },
        stripValues(1, { 184, 159, 30, 1, 100, 70, 30, 133, 12, 112, 180, 72, 180, 12, 32, 180, 180 }),
        { { FxCompRatio, 1 }, { FxEqPeqGain, 1 } }, { { FxCompRatio, 0 } } },
    { "MorphPosition15IsSlot1", { W(FxMorphValue, 2, 15) },
        stripValues(2, { 165, 170, 45, 1, 100, 70, 50, 205, 12, 116, 151, 53, 210, 14, 30, 152, 180 }), {},
        {} },
    { "MorphPosition7Interpolates", { W(FxMorphValue, 0, 7) },
        stripValues(0, { 175, 164, 37, 1, 100, 70, 39, 166, 12, 113, 166, 63, 194, 12, 31, 166, 180 }), {},
        {} },
    { "MorphPosition120IsSlot8", { W(FxMorphValue, 3, 120) },
        stripValues(3, { 95, 126, 96, 2, 100, 64, 119, 274, 12, 118, 285, 111, 210, 16, 11, 144, 180 }),
        { { FxCompAttack, 3 } }, { { FxCompAttack, 2 } } },
    { "MorphPositionClampsSlotValues", { Poke(MorphEqHsvFreq, 17, 200), W(FxMorphValue, 1, 120) },
        { { FxEqHsvFreq, 1, 124 } }, {}, {} },
    { "MorphPositionOfLinkedStripMirrors",
        { W(FxStereoLinkOnf, 0, 1), W(MorphCompRatio, 1, 60), W(FxMorphValue, 0, 15) },
        { { FxCompRatio, 0, 60 }, { FxCompRatio, 1, 60 }, { FxMorphValue, 1, 15 } }, { { FxCompRatio, 1 } },
        {} },
};
// googletest needs the generated names to be unique within the suite and limited to letters,
// digits and underscores, so a new scenario's name has to follow that.
INSTANTIATE_TEST_SUITE_P(Scenarios, LinkedParams, ::testing::ValuesIn(kScenarios), RowName());

} // namespace
} // namespace qb::test
