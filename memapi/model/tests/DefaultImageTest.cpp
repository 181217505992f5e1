/*
 * Checks the content of a freshly built parameter image and the two resets that bring parts of it
 * back to the defaults. The table-driven test reads one value per row from a new image, while the
 * separate tests look at names, marks and raw bytes. The reset tests first move values away from
 * their defaults, then reset and compare, so a reset that does nothing fails.
 */
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

struct DefaultRow {
    const char* name;
    // The initialiser order is address, channel, expected value and then element index, which may
    // be left out for element 0.
    Val value;
};

class DefaultImage : public ::testing::TestWithParam<DefaultRow> { };

TEST_P(DefaultImage, HoldsTheDeviceDefaults)
{
    const ParamMemoryImage image;
    const Val& v = GetParam().value;
    EXPECT_EQ(valueOf(image, v.address, v.channel, v.index), v.value);
}

// Morph rows count instances as 9 * strip + slot: strip 1 slot 4 is 9 + 4 = 13, and strip 3 slot 8
// is 27 + 8 = 35. Rows ending in FromSlot0 expect the strip's live values to equal its slot 0,
// which is what morph position 0 selects.
const DefaultRow kDefaults[] = {
    { "FaderLinkOnChannel0", { ChFaderLinkOnf, 0, 1 } },
    { "FaderLinkOnChannel3", { ChFaderLinkOnf, 3, 1 } },
    { "MixLevelChannel0", { ChSendMixBus1Level, 0, 103 } },
    { "MixLevelChannel1", { ChSendMixBus1Level, 1, 103 } },
    { "MixLevelChannel2", { ChSendMixBus1Level, 2, 103 } },
    { "MixLevelChannel3", { ChSendMixBus1Level, 3, 103 } },
    { "Unpaired", { ChPairOnf, 2, 0 } },
    { "NoEffectInserted", { ChFxInsPrePatch, 1, 0 } },
    { "PanCentre", { ChSendMixBus1Pan, 3, 0 } },
    { "HpfFrequency", { ChHpfFreq, 3, 2 } },
    { "ReverbTimeHall", { FxRevTime, 0, 23 } },
    { "ReverbBalance", { FxRevBal, 0, 127 } },
    { "CleanBlend", { GtrFxCleanBlend, 0, 50 } },
    { "DriveType", { GtrFxDriveType, 0, 3 } },
    { "FirstHeadAmpLowGain", { HaInputGain, 0, 0 } },
    { "SecondHeadAmpHighGain", { HaInputGain, 1, 1 } },
    { "DawFxSendOn", { DawSendFxBusOnf, 0, 1 } },
    { "MasterLevel", { MasterMixBus1Level, 0, 103 } },
    { "StripAttackFromSlot0", { FxCompAttack, 0, 184 } },
    { "Strip3AttackFromSlot0", { FxCompAttack, 3, 184 } },
    { "StripRatioFromSlot0", { FxCompRatio, 2, 30 } },
    { "StripLsvGainFromSlot0", { FxEqLsvGain, 1, 180 } },
    { "StripDrive", { FxCompDrive, 1, 100 } },
    { "StripMorphPosition", { FxMorphValue, 1, 0 } },
    { "Strip1Slot4Attack", { MorphCompAttack, 13, 215 } },
    { "Strip1Slot4HsvGain", { MorphEqHsvGain, 13, 260 } },
    { "Strip3Slot8LsvFreq", { MorphEqLsvFreq, 35, 11 } },
    { "Strip2Slot2MidGain", { MorphEqMidGain, 20, 269 } },
    { "MorphIdByte0", { MorphSystemId, 2, 0x30, 0 } },
    { "MorphIdByte3", { MorphSystemId, 2, 0x31, 3 } },
    { "SampleRate", { SysFsCode, 0, 0 } },
};
INSTANTIATE_TEST_SUITE_P(Values, DefaultImage, ::testing::ValuesIn(kDefaults), RowName());

TEST(DefaultImage, MorphSetNamesReadBasic)
{
    const ParamMemoryImage image;
    for (std::uint16_t set = 0; set < 4; ++set) {
        std::string name;
        // The name fills the first eight elements; the other 248 have to be zero, so leftovers
        // behind it would show.
        for (std::uint16_t k = 0; k < 256; ++k) {
            const std::int32_t c = valueOf(image, MorphSystemName, set, k);
            if (k < 8)
                name.push_back(static_cast<char>(c));
            else
                EXPECT_EQ(c, 0) << "set " << set << " element " << k;
        }
        EXPECT_EQ(name, "01 Basic");
    }
}

TEST(DefaultImage, BuildingMarksNothingAndIsRepeatable)
{
    ParamMemoryImage a;
    std::array<std::uint8_t, kImageSize> memory;
    // A byte that construction failed to write would keep 0xAA and differ from image a.
    memory.fill(0xAA);
    ParamMemoryImage b(memory);
    EXPECT_TRUE(std::ranges::equal(a.bytes(), b.bytes())) << "independent of the memory's old content";
    EXPECT_EQ(a.model().notifyMask(), 0u);
    // The mask only speaks for whole blocks, so the flag word of each instance is checked as well.
    for (const ParamDescriptor& d : paramTable())
        for (std::uint16_t j = 0; j < instanceCount(d); ++j)
            EXPECT_EQ(a.model().flagWord(d.address, j), 0u);
    EXPECT_EQ(memory[67], 0) << "bytes outside any parameter are zero";
    EXPECT_EQ(memory[68 + 13], 0);
}

TEST(DefaultImage, ResetStripRestoresSettingsButKeepsStereoLink)
{
    ParamMemoryImage image;
    // The link comes first so that the morph position written below also reaches strip 3, which
    // the last check depends on.
    ASSERT_GE(write(image, { FxStereoLinkOnf, 2, 1 }), 0);
    ASSERT_GE(write(image, { FxCompRatio, 2, 99 }), 0);
    ASSERT_GE(write(image, { FxMorphValue, 2, 60 }), 0);
    // Instance 18 is slot 0 of strip 2 (9 * 2 + 0), the slot that supplies the compressor values
    // at morph position 0.
    ASSERT_GE(write(image, { MorphCompAttack, 18, 200 }), 0);
    ASSERT_GE(write(image, { MorphSystemName, 2, 'Z', 0 }), 0);
    // Without this, marks left by the writes above would be mistaken for marks set by resetStrip.
    image.model().clearMarks();

    image.model().resetStrip(2);
    EXPECT_EQ(valueOf(image, FxStereoLinkOnf, 2), 1);
    EXPECT_EQ(valueOf(image, FxMorphValue, 2), 0);
    EXPECT_EQ(valueOf(image, FxCompRatio, 2), 30);
    EXPECT_EQ(valueOf(image, FxCompAttack, 2), 184);
    EXPECT_EQ(valueOf(image, MorphCompAttack, 18), 184);
    // The first character of the default name "01 Basic" replaces the 'Z'.
    EXPECT_EQ(valueOf(image, MorphSystemName, 2, 0), '0');
    EXPECT_EQ(image.model().notifyMask(), 0u) << "the callers mark what they changed";
    EXPECT_FALSE(isMarked(image, FxCompRatio, 2));
    EXPECT_EQ(valueOf(image, FxMorphValue, 3), 60) << "the linked partner strip is not reset";
}

TEST(DefaultImage, ResetGuitarEffectRestoresEveryModel)
{
    ParamMemoryImage image;
    // The type is written first because a type change restores defaults of its own, which could
    // undo the edits that follow.
    ASSERT_GE(write(image, { GtrFxType, 0, 3 }), 0);
    ASSERT_GE(write(image, { GtrFxCleanBass, 0, 1 }), 0);
    ASSERT_GE(write(image, { GtrFxDriveGain, 0, 2 }), 0);
    image.model().resetGuitarEffect();
    const ParamMemoryImage fresh;
    // Comparing bytes 211 to 284 as one block also catches a parameter that no write above
    // touched. Both numbers depend on the image layout.
    EXPECT_TRUE(std::ranges::equal(image.bytes().subspan(211, 74), fresh.bytes().subspan(211, 74)));
}

} // namespace
} // namespace qb::test
