/*
 * Checks the conversion between parameter values and their display texts in both directions. Two
 * tables of named cases pin exact results, one for value to text and one for text to value, and
 * separate tests cover reverb times, whose texts also depend on reverb type and room size. The
 * round-trip tests then walk the parameter table and feed the text of each value back through the
 * parser, so they catch a disagreement between the two directions, while the tables catch both
 * being wrong in the same way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamTable.h"
#include "memapi/texts/ParamValueText.h"
#include "text/Utf.h"

namespace qb::mem {
namespace {

std::string utf8(const std::optional<std::u16string>& t)
{
    return t ? qb::text::utf16ToUtf8(*t) : "<none>";
}

// ---------------------------------------------------------------------------------------
// Value to text

struct TextCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only characters GoogleTest accepts there; the rows keep to letters and digits.
    const char* name;
    // A plain number, so that a row can also name an address outside the parameter table, such as
    // 163.
    std::uint16_t address;
    std::int32_t value;
    const char* text; // UTF-8; nullptr = refused
};

// Runs once per row of kTextCases.
class ValueTextTable : public ::testing::TestWithParam<TextCase> { };

TEST_P(ValueTextTable, ShowsTheDeviceText)
{
    const TextCase& c = GetParam();
    // No reverb context is passed, so FxRevTime has no row here; its texts are checked in the
    // reverb tests below.
    const auto text = paramValueText(c.address, c.value);
    // The null case must branch off first, because comparing a string with a null pointer is
    // undefined.
    if (!c.text)
        EXPECT_FALSE(text) << utf8(text);
    else
        EXPECT_EQ(utf8(text), c.text);
}

// Many rows sit where the format changes or a range ends. The ratio goes from two decimals (85,
// "9.50") to one (114, "90.0") to none (119, "500"), then to the infinity sign at 120. The
// frequency goes from "950.0" at 71 to "1.00k" at 72 and "10.0k" at 112. Attack 56 is refused and
// 57 is the first with a text.
const TextCase kTextCases[] = {
    { "LevelMinusInf", ChSendMixBus1Level, 0, "-\u221E" },
    { "LevelFirstStep", ChSendMixBus1Level, 1, "-74.00" },
    { "LevelHalfSteps", ChSendMixBus1Level, 44, "-19.50" },
    { "LevelQuarterSteps", ChSendMixBus1Level, 64, "-9.75" },
    { "LevelZero", ChSendMixBus1Level, 103, "0.00" },
    { "LevelTop", ChSendMixBus1Level, 127, "6.00" },
    { "PanLeft", ChSendMixBus1Pan, -16, "L16" },
    { "PanCentre", ChSendMixBus1Pan, 0, "C" },
    { "PanRight", ChSendMixBus1Pan, 16, "R16" },
    { "PanAboveRange", ChSendMixBus1Pan, 17, nullptr },
    { "RatioInfinite", FxCompRatio, 120, "\u221E" },
    { "RatioTwoDecimals", FxCompRatio, 85, "9.50" },
    { "RatioOneDecimal", FxCompRatio, 114, "90.0" },
    { "RatioWhole", FxCompRatio, 119, "500" },
    { "AmpOutputMinusInf", GtrFxCleanOutput, 0, "-INFdB" },
    { "AmpOutputBottom", GtrFxCleanOutput, 1, "-84.2dB" },
    { "AmpOutputTwo", GtrFxCleanOutput, 2, "-72.1dB" },
    { "AmpOutput79", GtrFxCleanOutput, 79, "-8.2dB" },
    { "AmpOutput80", GtrFxCleanOutput, 80, "-8dB" },
    { "AmpOutput81", GtrFxCleanOutput, 81, "-7.8dB" },
    { "AmpOutput126", GtrFxCleanOutput, 126, "-0.1dB" },
    { "AmpOutputTop", GtrFxLeadOutput, 127, "0.0dB" },
    { "MorphValueNoTable", FxMorphValue, 60, "60" },
    { "AttackBelowRange", FxCompAttack, 56, nullptr },
    { "AttackFirst", FxCompAttack, 57, "0.092" },
    { "AttackTens", FxCompAttack, 250, "29.77" },
    { "FreqLowest", FxCompScFreq, 4, "20.0" },
    { "FreqTenthsBelowHundred", FxCompScFreq, 5, "21.2" },
    { "FreqTenthsOfHalf", FxCompScFreq, 9, "26.5" },
    { "FreqTenthsAboveHundred", FxEqLsvFreq, 33, "106.0" },
    { "FreqHundreds", FxCompScFreq, 71, "950.0" },
    { "FreqThousand", FxCompScFreq, 72, "1.00k" },
    { "FreqNineK", FxCompScFreq, 111, "9.50k" },
    { "FreqTenK", FxCompScFreq, 112, "10.0k" },
    { "FreqTop", FxCompScFreq, 124, "20.0k" },
    { "HighShelfLowest", FxEqHsvFreq, 60, "500.0" },
    { "HighShelfBelowRange", FxEqHsvFreq, 59, nullptr },
    { "QualityLow", FxCompScQual, 1, "0.53" },
    { "QualityTop", FxEqMidQual, 60, "16.00" },
    { "GainBottom", FxEqHsvGain, 0, "-18.0" },
    { "GainZero", FxEqHsvGain, 180, "0.0" },
    { "MakeupThousandths", FxCompMakeupOfst, 200, "1.000" },
    { "ThresholdBottom", FxCompThreshOfst, 0, "-20.00" },
    { "DriveTop", FxCompDrive, 200, "10.00" },
    { "InitialDelayOne", FxRevIniDly, 1, "1.7" },
    { "InitialDelayTop", FxRevIniDly, 127, "200.0" },
    { "FilterK", FxRevLpf, 60, "20k" },
    { "LowFreqSharesFilterTexts", FxRevLowFreq, 1, "22" },
    { "LowFreqTop", FxRevLowFreq, 59, "18k" },
    { "ReverbRatio", FxRevHighRatio, 1, "0.1" },
    { "BalanceTop", FxRevBal, 127, "100.0" },
    { "DistortionOff", GtrFxCleanDistortion, 0, "Off" },
    { "DistortionTenths", GtrFxCleanDistortion, 1, "0.1" },
    { "SampleRate", SysFsCode, 0, "44.1k" },
    { "PhaseKeepsDeviceSpelling", ChPhaseOnf, 0, "Norma" },
    { "GuitarInsertKeepsDeviceSpelling", ChGtrFxInsPrePatch, 1, "GUITER FX" },
    { "Speaker", GtrFxDriveSpType, 10, "OC 1x8" },
    { "MorphNameNoTable", MorphSystemName, 255, "255" },
    { "AddressBeyondTable", 163, 0, nullptr },
    { "UnsignedKindRefusesNegative", FxCompAttack, -1, nullptr },
};

// The lambda names each case after its row instead of its index, so a failure reads
// Examples/ValueTextTable.ShowsTheDeviceText/LevelZero.
INSTANTIATE_TEST_SUITE_P(Examples, ValueTextTable, ::testing::ValuesIn(kTextCases),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Text to value

struct ParseCase {
    // Under the same naming rule as TextCase::name.
    const char* name;
    std::uint16_t address;
    const char16_t* input;
    std::optional<std::int32_t> value; // nullopt = no match
    // Matters to the FxRevTime row, which sets type 0 and room size 30; the other rows keep the
    // default.
    ReverbTextContext reverb = {};
};

class ValueFromTextTable : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ValueFromTextTable, FindsTheValue)
{
    const ParseCase& c = GetParam();
    // Both sides are optionals, so one comparison covers a wrong value, a missing match and a
    // match that should have been refused.
    EXPECT_EQ(paramValueFromText(c.address, c.input, c.reverb), c.value);
}

// The rows fix how a typed number finds its value. The nearest entry wins and a tie goes to the
// lower one: pan "2.5" gives 2. A number outside the range takes the end: frequency "10" gives 4,
// the lowest value, and pan "40" gives 16. With step 0.1 and zero at 180, gain "1.5" gives 180 +
// 15 = 195. Leading blanks are skipped, but a trailing one makes the text no number.
const ParseCase kParseCases[] = {
    { "LevelBelowFirstNumberIsMinusInf", ChSendMixBus1Level, u"-80", 0 },
    { "LevelTieKeepsLowerIndex", ChSendMixBus1Level, u"-73", 1 },
    { "LevelMinusInfWord", ChSendMixBus1Level, u"-inf", 0 },
    { "LevelMinusInfinityWord", ChSendMixBus1Level, u"-INFINITY", 0 },
    { "LevelMinusInfSign", ChSendMixBus1Level, u"-\u221E", 0 },
    { "LevelExact", ChSendMixBus1Level, u"0", 103 },
    { "RatioAboveLastNumber", FxCompRatio, u"600", 120 },
    { "RatioInfWord", FxCompRatio, u"inf", 120 },
    { "RatioNearest", FxCompRatio, u"450", 119 },
    { "FreqLowerK", FxCompScFreq, u"1k", 72 },
    { "FreqUpperKRefused", FxCompScFreq, u"1.00K", std::nullopt },
    { "FreqBelowRangeTakesMin", FxCompScFreq, u"10", 4 },
    { "PhaseWordAnyCase", ChPhaseOnf, u"reverse", 1 },
    { "PhaseNumberRefused", ChPhaseOnf, u"1", std::nullopt },
    { "PanWord", ChSendMixBus1Pan, u"l5", -5 },
    { "PanPlainNumber", ChSendMixBus1Pan, u"-5", -5 },
    { "PanNumberClamped", ChSendMixBus1Pan, u"40", 16 },
    { "PanNumberTieLower", ChSendMixBus1Pan, u"2.5", 2 },
    { "PanGarbageRefused", ChSendMixBus1Pan, u"x", std::nullopt },
    { "NoTableLeadingInteger", FxMorphValue, u"12abc", 12 },
    { "NoTableNoDigits", FxMorphValue, u"abc", 0 },
    { "NoTableNearestInteger", FxMorphValue, u"12.6", 13 },
    { "ReverbTimeHall", FxRevTime, u"2.6", 23, { 0, 30 } },
    { "SampleRateK", SysFsCode, u"48k", 1 },
    { "SampleRateNumber", SysFsCode, u"96000", 3 },
    { "InputLevelWord", HaInputGain, u"-10dbv", 1 },
    { "LeadingBlanksSkipped", FxEqHsvGain, u"  1.5", 195 },
    { "TrailingBlankNotNumeric", FxEqHsvGain, u"1.5 ", std::nullopt },
    { "AmpOutputDbNotParsed", GtrFxCleanOutput, u"-8dB", std::nullopt },
    { "AmpOutputNumber", GtrFxCleanOutput, u"-8", 80 },
    { "AddressBeyondTable", 163, u"0", std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Examples, ValueFromTextTable, ::testing::ValuesIn(kParseCases),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Reverb times

TEST(ReverbTimeText, FollowsTypeAndRoomSize)
{
    // The context is type, then room size. One step of room size, from 29 to 30, moves both ends
    // of the scale: "0.289" to "0.300" at value 0 and "29.0" to "30.0" at value 69.
    EXPECT_EQ(reverbTimeText(0, { 0, 29 }), "0.289");
    EXPECT_EQ(reverbTimeText(69, { 0, 29 }), "29.0");
    EXPECT_EQ(reverbTimeText(0, { 0, 30 }), "0.300");
    EXPECT_EQ(reverbTimeText(69, { 0, 30 }), "30.0");
    EXPECT_EQ(reverbTimeText(23, { 0, 30 }), "2.60");
    // Room and plate have smaller reference rooms: the same room size sounds longer.
    EXPECT_EQ(reverbTimeText(0, { 1, 19 }), "0.300");
    EXPECT_EQ(reverbTimeText(0, { 2, 15 }), "0.300");
    // Values run from 0 to 69; the neighbours on both sides are refused.
    EXPECT_FALSE(reverbTimeText(70, { 0, 30 }));
    EXPECT_FALSE(reverbTimeText(-1, { 0, 30 }));
    // The general entry point must hand the context on: this is the text the direct call gives for
    // the same value and room size.
    EXPECT_EQ(utf8(paramValueText(FxRevTime, 69, { 0, 29 })), "29.0");
}

// ---------------------------------------------------------------------------------------
// Every value of every kind reads back from its own text; the amp outputs' "dB" texts are
// the one documented exception.

bool isAmpOutput(std::uint16_t a)
{
    return a == GtrFxCleanOutput || a == GtrFxCrunchOutput || a == GtrFxLeadOutput || a == GtrFxDriveOutput;
}

// The context goes to both directions, because a reverb time's text can be read back only under
// the type and room size that produced it.
void expectRoundTrip(std::uint16_t address, std::int32_t v, const ReverbTextContext& reverb)
{
    const auto text = paramValueText(address, v, reverb);
    // A failed ASSERT leaves only this helper, so the calling loop goes on with the next value.
    ASSERT_TRUE(text) << "address " << address << " value " << v;
    const auto back = paramValueFromText(address, *text, reverb);
    if (isAmpOutput(address)) {
        // For these outputs a refusal is the expected result: "-8dB" does not parse, though the
        // bare number "-8" does.
        EXPECT_FALSE(back) << "address " << address << " text " << utf8(text);
        return;
    }
    // Demanding exactly v also proves that no two values of a kind share a text, since one text
    // cannot read back as both.
    EXPECT_EQ(back, v) << "address " << address << " text " << utf8(text) << " type " << reverb.type
                       << " room " << reverb.roomSize;
}

TEST(ValueTextRoundTrip, EveryKindEveryValue)
{
    for (const ParamDescriptor& d : paramTable()) {
        // Its text needs a type and room size, so the next test covers it under each combination.
        if (d.address == FxRevTime)
            continue;
        // The 64-bit counter can step past a maximum equal to the largest 32-bit value; a 32-bit
        // one would overflow there and the loop would not end properly.
        for (std::int64_t v = d.min; v <= d.max; ++v)
            expectRoundTrip(d.address, std::int32_t(v), {});
    }
}

TEST(ValueTextRoundTrip, ReverbTimeForEveryTypeAndRoomSize)
{
    // The room sizes come from the parameter table, so the test follows a change of that range;
    // the types 0 to 2 and values 0 to 69 are fixed here.
    const ParamDescriptor* room = paramDescriptor(FxRevRoomSize);
    for (int type = 0; type <= 2; ++type)
        for (int size = room->min; size <= room->max; ++size)
            for (int v = 0; v <= 69; ++v)
                expectRoundTrip(FxRevTime, v, { type, size });
}

TEST(ValueTextRoundTrip, NumbersNearATextFindIt)
{
    // A typed number a little off a table number still lands on that entry.
    EXPECT_EQ(paramValueFromText(FxCompAttack, u"0.3331"), 100);
    EXPECT_EQ(paramValueFromText(FxCompRelease, u"79.02"), 150);
    // 72 is also what "1k" gives for FxCompScFreq in the table above.
    EXPECT_EQ(paramValueFromText(FxEqMidFreq, u"1010"), 72);
}

} // namespace
} // namespace qb::mem
