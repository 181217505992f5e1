/*
 * Tests the query that tells whether an effect would fit on a channel, before anything is
 * inserted. Each table row builds a situation from pairing, guitar position and occupied units,
 * then compares one answer for channel 0. Separate tests cover the sample rate and channel limits,
 * and the last one runs real insertions to show that query and bookkeeping agree.
 */
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

// OnChannel puts the guitar effect at channel 0's pre patch, Elsewhere at channel 3's post patch.
enum GuitarAt { Nowhere, OnChannel, Elsewhere };

// Channel 0 asks; units are taken by channels 2 and 3, so `taken` sets the free count.
struct ResourceRow {
    const char* name;
    std::uint16_t kind;
    bool paired;
    GuitarAt guitar;
    unsigned taken; // units 1..4 taken by other channels
    std::int32_t ownUnit; // unit held by channel 0 (pre patch), 0 = none
    std::uint32_t result;
};

class EffectResource : public ::testing::TestWithParam<ResourceRow> { };

// The patches are set directly: the check reads them as the device reports them, whatever
// produced them.
TEST_P(EffectResource, Answers)
{
    const ResourceRow& row = GetParam();
    ParamMemoryImage image;
    // Pairing is a real write whose rules rework the insert patches, so it has to happen before
    // the patches are poked.
    if (row.paired) {
        ASSERT_GE(write(image, { ChPairOnf, 0, 1 }), 0);
    }
    const Val units[] = { { ChFxInsPrePatch, 2, 1 }, { ChFxInsPostPatch, 2, 2 }, { ChFxInsPrePatch, 3, 3 },
        { ChFxInsPostPatch, 3, 4 } };
    unsigned taken = 0;
    for (const Val& u : units) {
        // Channel 0's own unit is passed over so that two channels never hold the same one. With
        // taken 3 and ownUnit 4, units 1, 2 and 3 go to the others and 4 is poked for channel 0
        // below.
        if (u.value == row.ownUnit || taken == row.taken)
            continue;
        poke(image, u.address, u.channel, static_cast<std::uint8_t>(u.value));
        ++taken;
    }
    if (row.ownUnit)
        poke(image, ChFxInsPrePatch, 0, static_cast<std::uint8_t>(row.ownUnit));
    if (row.guitar == OnChannel)
        poke(image, ChGtrFxInsPrePatch, 0, 1);
    if (row.guitar == Elsewhere)
        poke(image, ChGtrFxInsPostPatch, 3, 1);
    EXPECT_EQ(image.model().checkEffectResource(row.kind, 0), row.result);
}

// The rows pin the thresholds from both sides. A strip needs one free unit, or two when paired;
// with the guitar effect on another channel this rises to three and four. The guitar effect needs
// two, and a strip it would replace counts towards them: taken 2 with ownUnit 4 leaves only unit 3
// free, yet the answer is ResourceReplacesOther. With taken 3 nothing is free and the answer is
// ResourceNoUnits.
const ResourceRow kResources[] = {
    // Channel strip.
    { "StripUnpairedNoGuitar3Free", 0, false, Nowhere, 1, 0, ResourceFits },
    { "StripUnpairedNoGuitar1Free", 0, false, Nowhere, 3, 0, ResourceFits },
    { "StripUnpairedNoGuitarFull", 0, false, Nowhere, 4, 0, ResourceNoUnits },
    { "StripUnpairedGuitarElsewhere3Free", 0, false, Elsewhere, 1, 0, ResourceFits },
    { "StripUnpairedGuitarElsewhere2Free", 0, false, Elsewhere, 2, 0, ResourceNoUnits },
    { "StripUnpairedGuitarHere2Free", 0, false, OnChannel, 2, 0, ResourceReplacesOther },
    { "StripUnpairedGuitarHere1Free", 0, false, OnChannel, 3, 0, ResourceNoUnits },
    { "StripPairedNoGuitar2Free", 0, true, Nowhere, 2, 0, ResourceFits },
    { "StripPairedNoGuitar1Free", 0, true, Nowhere, 3, 0, ResourceNoUnits },
    { "StripPairedGuitarElsewhere4Free", 0, true, Elsewhere, 0, 0, ResourceFits },
    { "StripPairedGuitarElsewhere3Free", 0, true, Elsewhere, 1, 0, ResourceNoUnits },
    { "StripPairedGuitarHere4Free", 0, true, OnChannel, 0, 0, ResourceReplacesOther },
    { "StripPairedGuitarHere3Free", 0, true, OnChannel, 1, 0, ResourceNoUnits },
    { "StripAlreadyHeld", 0, false, Nowhere, 0, 3, ResourceRateOrHeld },
    // Guitar effect.
    { "GuitarFits", 1, false, Nowhere, 2, 0, ResourceFits },
    { "GuitarOneFree", 1, false, Nowhere, 3, 0, ResourceNoUnits },
    { "GuitarPaired", 1, true, Nowhere, 0, 0, ResourceRefused },
    { "GuitarElsewhere", 1, false, Elsewhere, 0, 0, ResourceNoUnits },
    { "GuitarAlreadyHeld", 1, false, OnChannel, 0, 0, ResourceRateOrHeld },
    { "GuitarReplacesStrip", 1, false, Nowhere, 2, 4, ResourceReplacesOther },
    { "GuitarReplacesStripNoneFree", 1, false, Nowhere, 3, 4, ResourceNoUnits },
    // Other kinds.
    { "UnknownKind", 2, false, Nowhere, 0, 0, ResourceRefused },
};
INSTANTIATE_TEST_SUITE_P(Cases, EffectResource, ::testing::ValuesIn(kResources), RowName());

TEST(EffectResource, HighSampleRateRefusesWhateverThePatches)
{
    // Both codes are tried because the limit is a threshold: 4 is the lowest rate code that rules
    // effects out.
    for (const std::int32_t code : { 4, 5 }) {
        ParamMemoryImage image;
        ASSERT_GE(write(image, { SysFsCode, 0, code }), 0);
        EXPECT_EQ(image.model().checkEffectResource(EffectKindChannelStrip, 1), ResourceRateOrHeld);
        EXPECT_EQ(image.model().checkEffectResource(EffectKindGuitar, 1), ResourceRateOrHeld);
        // An unknown kind is still refused as such, so the kind takes precedence over the sample
        // rate.
        EXPECT_EQ(image.model().checkEffectResource(2, 1), ResourceRefused);
    }
}

TEST(EffectResource, ChannelBeyondInputsIsRefused)
{
    const ParamMemoryImage image;
    // Inputs are 0 to 3, so 4 is the first channel out of range and 0xFFFF the largest value the
    // type can hold.
    EXPECT_EQ(image.model().checkEffectResource(EffectKindChannelStrip, 4), ResourceRefused);
    EXPECT_EQ(image.model().checkEffectResource(EffectKindGuitar, 0xFFFF), ResourceRefused);
}

// The answers agree with what the slot bookkeeping then does.
TEST(EffectResource, AgreesWithInsertion)
{
    ParamMemoryImage image;
    ASSERT_EQ(image.model().insertEffect(EffectKindGuitar, 3, 0, WriteModeInterface), 0);
    ASSERT_EQ(image.model().insertEffect(EffectKindChannelStrip, 0, 0, WriteModeInterface), 0);
    // The guitar effect on channel 3 raises the need to three free units. One strip leaves exactly
    // three, so a second fits; after it two are left and a third does not.
    EXPECT_EQ(image.model().checkEffectResource(EffectKindChannelStrip, 1), ResourceFits);
    ASSERT_EQ(image.model().insertEffect(EffectKindChannelStrip, 1, 0, WriteModeInterface), 0);
    EXPECT_EQ(image.model().checkEffectResource(EffectKindChannelStrip, 2), ResourceNoUnits);
    // insertEffect returns a signed status while the effect codes are unsigned, hence the cast
    // before comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(
                  image.model().insertEffect(EffectKindChannelStrip, 2, 0, WriteModeInterface)),
        EffectNoUnits);
}

} // namespace
} // namespace qb::test
