/*
 * Exercises a parameter store that setup fills from descriptor tables and that then answers by
 * parameter index. Values are kept normalized per program, and plain values and texts are
 * converted through the list strings or the formatter functions of the record. StorageFixture
 * supplies the same five parameters, two programs and two units to nearly every test, so the
 * expected numbers below depend on those tables. Conversions and texts run as table rows, while
 * the remaining tests walk through programs, records, clearing and out-of-range calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "framework/OParameterStorageBase.h"
#include "framework/ValueFormatters.h"
#include "testsupport/CommaLocale.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The null pointer ends a string list and is not counted: these three entries give a maximum of 2
// and a step of 1/3.
const char* const kModes[] = { "Soft", "Medium", "Hard", nullptr };
const char* const kOnOff[] = { "Off", "On", nullptr };
const char* const kFive[] = { "A", "B", "C", "D", "E", nullptr };
const OFormatterSet kNoFormatters = { nullptr, nullptr, nullptr };

// The enumerators are the positions in kParams and in both program value tables, so the four must
// change together. kParamCount doubles as the first index past the end in the bad-index tests.
enum Param { kGain, kMode, kBypass, kRaw, kFive5, kParamCount };

// The list rows leave range and step at zero because setup derives them from the strings, so Mode
// ends up spanning 0 to 2. Raw has a formatter set whose functions are null, which exercises the
// paths that have no conversion or text function to call.
const ParameterDescriptor kParams[kParamCount] = {
    { kParameterContinuous, -20.0f, 20.0f, 0.025f, "Gain", "dB", standardFormatterSet(1), nullptr, 0, 1 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Mode", "", standardFormatterSet(7), kModes, 0, 2 },
    { kParameterOnOff, 0.0f, 0.0f, 0.0f, "Bypass", "", standardFormatterSet(7), kOnOff, kParameterIsBypass,
        0 },
    { kParameterContinuous, 0.0f, 1.0f, 0.0f, "Raw", "", &kNoFormatters, nullptr, kParameterNotAutomatable,
        0 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Five", "", standardFormatterSet(7), kFive, 0, 0 },
};

// Program values are given in plain units and normalized when stored: Gain 0 on -20..20 becomes
// 0.5, Mode 1 of 0..2 becomes 0.5, and Five at its last entry, 4, becomes 1.
const float kInitValues[kParamCount] = { 0.0f, 1.0f, 0.0f, 0.25f, 4.0f };
const float kLoudValues[kParamCount] = { 12.0f, 2.0f, 1.0f, 0.5f, 0.0f };
const ProgramDescriptor kPrograms[] = { { "Init", kInitValues }, { "Loud", kLoudValues } };
const UnitDescriptor kUnits[] = { { 1, 0, "Dynamics" }, { 2, 1, "Tone" }, { 0, 0, nullptr } };

class StorageFixture {
public:
    StorageFixture()
    {
        storage.setup(kParams, kPrograms, 2, kParamCount);
        storage.defineUnits(kUnits);
    }
    OParameterStorageBase storage;
};

// ---- conversions ----------------------------------------------------------------------

enum class Conv { ToPlain, ToNormalized, Offset };

struct ConversionCase {
    const char* name;
    Conv op;
    int32_t index;
    float in;
    float expected;
    int32_t steps = 0;
    float factor = 1.0f;
};

// A list value selects entry trunc(in / step): with three modes the step is 1/3, so 0.33 gives 0
// and 0.34 gives 1. Going back divides by the last index instead, so 1.9 truncates to entry 1 and
// gives 1/2. Offsets on a list move by whole entries: 1 * 2.5 moves Five from entry 0 to entry 2,
// which is 2/4 = 0.5. On Gain they add steps * 0.025, so two steps from 0.5 give 0.55, and the
// result is clamped to 0..1.
const ConversionCase kConversionCases[] = {
    { "ListZero", Conv::ToPlain, kMode, 0.0f, 0.0f },
    { "ListHalf", Conv::ToPlain, kMode, 0.5f, 1.0f },
    { "ListOne", Conv::ToPlain, kMode, 1.0f, 2.0f },
    { "ListJustBelowAThird", Conv::ToPlain, kMode, 0.33f, 0.0f },
    { "ListJustAboveAThird", Conv::ToPlain, kMode, 0.34f, 1.0f },
    { "ListAboveOneClamps", Conv::ToPlain, kMode, 1.5f, 2.0f },
    { "ListBelowZeroClamps", Conv::ToPlain, kMode, -0.5f, 0.0f },
    { "ListNaNIsTheFirstEntry", Conv::ToPlain, kMode, kNaN, 0.0f },
    { "ListLastEntryStoresOne", Conv::ToNormalized, kMode, 2.0f, 1.0f },
    { "ListMiddleEntry", Conv::ToNormalized, kMode, 1.0f, 0.5f },
    { "ListEntryTruncates", Conv::ToNormalized, kMode, 1.9f, 0.5f },
    { "ListEntryBeyondClamps", Conv::ToNormalized, kMode, 7.0f, 1.0f },
    { "OnOffHalfIsOn", Conv::ToPlain, kBypass, 0.5f, 1.0f },
    { "OnOffBelowHalfIsOff", Conv::ToPlain, kBypass, 0.49f, 0.0f },
    { "OnOffPlainTruncates", Conv::ToNormalized, kBypass, 0.9f, 0.0f },
    { "OnOffNegativeIsOn", Conv::ToNormalized, kBypass, -1.0f, 1.0f },
    { "ContinuousThroughItsFormatter", Conv::ToPlain, kGain, 0.25f, -10.0f },
    { "ContinuousBackThroughItsFormatter", Conv::ToNormalized, kGain, 10.0f, 0.75f },
    { "ContinuousWithoutFormattersIsIdentity", Conv::ToPlain, kRaw, 0.25f, 0.25f },
    { "ContinuousPlainWithoutFormatters", Conv::ToNormalized, kRaw, 3.0f, 3.0f },
    { "BadIndexKeepsTheValue", Conv::ToPlain, 99, 0.3f, 0.3f },
    { "OffsetListUpFromTheTop", Conv::Offset, kFive5, 1.0f, 1.0f, 1, 1.0f },
    { "OffsetListDownFromTheTop", Conv::Offset, kFive5, 1.0f, 0.75f, -1, 1.0f },
    { "OffsetListByFactor", Conv::Offset, kFive5, 0.0f, 0.5f, 1, 2.5f },
    { "OffsetContinuousBySteps", Conv::Offset, kGain, 0.5f, 0.55f, 2, 1.0f },
    { "OffsetContinuousClamps", Conv::Offset, kGain, 0.5f, 0.0f, -100, 1.0f },
    { "OffsetOnOffDown", Conv::Offset, kBypass, 1.0f, 0.0f, -1, 1.0f },
    { "OffsetOnOffNone", Conv::Offset, kBypass, 0.7f, 0.7f, 0, 1.0f },
    { "OffsetOnOffUp", Conv::Offset, kBypass, 0.0f, 1.0f, 3, 1.0f },
    { "OffsetBadIndexClamps", Conv::Offset, 99, 1.5f, 1.0f, 0, 1.0f },
};

class StorageConversions : public testing::TestWithParam<ConversionCase> { };

TEST_P(StorageConversions, ConvertsByKind)
{
    StorageFixture f;
    const ConversionCase& c = GetParam();
    float got = 0;
    switch (c.op) {
    case Conv::ToPlain:
        got = f.storage.toPlain(c.index, c.in);
        break;
    case Conv::ToNormalized:
        got = f.storage.toNormalized(c.index, c.in);
        break;
    case Conv::Offset:
        got = f.storage.offsetNormalized(c.index, c.in, c.steps, c.factor);
        break;
    }
    EXPECT_NEAR(got, c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rows, StorageConversions, testing::ValuesIn(kConversionCases),
    [](const auto& info) { return std::string(info.param.name); });

// ---- texts ----------------------------------------------------------------------------

constexpr const char* kUntouched = "untouched";

// length counts characters without the terminator: with 3, Medium becomes Med, and with 0 nothing
// is written, not even a terminator.
struct PlainTextCase {
    const char* name;
    int32_t index;
    float plain;
    int32_t length;
    const char* text; // kUntouched when nothing may be written
};

const PlainTextCase kPlainTextCases[] = {
    { "ContinuousThroughItsFormatter", kGain, 2.6f, 255, "     2.600" },
    { "ListEntry", kMode, 1.0f, 255, "Medium" },
    { "ListEntryTruncated", kMode, 2.7f, 255, "Hard" },
    { "ListBeyondWritesNothing", kMode, 3.0f, 255, kUntouched },
    { "ListNegativeWritesNothing", kMode, -1.0f, 255, kUntouched },
    { "OnText", kBypass, 1.0f, 255, "On" },
    { "OffText", kBypass, 0.0f, 255, "Off" },
    { "NoFormatterWritesNothing", kRaw, 0.5f, 255, kUntouched },
    { "CutAtTheLength", kMode, 1.0f, 3, "Med" },
    { "ZeroLengthWritesNothing", kMode, 1.0f, 0, kUntouched },
    { "BadIndexWritesNothing", -1, 1.0f, 255, kUntouched },
};

class StoragePlainToText : public LocaleRows<PlainTextCase> { };

TEST_P(StoragePlainToText, WritesTheDisplayText)
{
    const PlainTextCase& c = row();
    StorageFixture f;
    char buffer[256];
    // A preset text tells an untouched buffer from one that received an empty string. The 256
    // bytes hold the largest length, 255, plus the terminator.
    std::strcpy(buffer, kUntouched);
    f.storage.plainToText(c.index, c.plain, buffer, c.length);
    EXPECT_STREQ(buffer, c.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoragePlainToText, QB_LOCALE_ROWS(kPlainTextCases), LocaleRowName());

// ok tells whether the whole text was a number, while plain is what was read up to that point:
// 12.5 dB reports false yet yields 12.5. An empty text counts as valid and reads 0.
struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    float plain;
};

const ParseCase kParseCases[] = {
    { "Number", "12.5", true, 12.5f },
    { "NumberWithUnits", "12.5 dB", false, 12.5f },
    { "Empty", "", true, 0.0f },
    { "NoNumber", "dB", false, 0.0f },
    { "Exponent", "-3e2", true, -300.0f },
    { "LeadingSpace", " 7", true, 7.0f },
    { "CommaIsNotADecimalPoint", "1,5", false, 1.0f },
    { "Huge", "1e300", true, std::numeric_limits<float>::infinity() },
};

class StorageTextToPlain : public LocaleRows<ParseCase> { };

TEST_P(StorageTextToPlain, ParsesInTheCLocale)
{
    const ParseCase& c = row();
    StorageFixture f;
    // No row expects -1, so a parse that leaves the output unwritten fails, including in the rows
    // that return false.
    float plain = -1.0f;
    EXPECT_EQ(f.storage.textToPlain(kGain, c.text, plain), c.ok);
    EXPECT_EQ(plain, c.plain);
}

INSTANTIATE_TEST_SUITE_P(Rows, StorageTextToPlain, QB_LOCALE_ROWS(kParseCases), LocaleRowName());

// Gain spans -20 to 20, so the text 10 normalizes to (10 + 20) / 40 = 0.75, and formatting that
// value gives 10.000 again, padded to ten characters. A null text is refused and leaves v at -1.
TEST(ParameterStorage, TextRoundTripsThroughNormalized)
{
    StorageFixture f;
    float v = -1.0f;
    EXPECT_FALSE(f.storage.textToPlain(kGain, nullptr, v));
    EXPECT_EQ(v, -1.0f);
    EXPECT_TRUE(f.storage.textToNormalized(kGain, "10", v));
    EXPECT_FLOAT_EQ(v, 0.75f);
    char text[256] = {};
    f.storage.normalizedToText(kGain, v, text, 255);
    EXPECT_STREQ(text, "    10.000");
    f.storage.setNormalized(kMode, 0.5f);
    f.storage.getValueText(kMode, text, 255);
    EXPECT_STREQ(text, "Medium");
}

// ---- bad indices ----------------------------------------------------------------------

class StorageBadIndex : public testing::TestWithParam<int32_t> { };

// Copies the records, calls the setters with the bad index and compares afterwards, so a write
// that landed on a neighbouring parameter or program shows up. The getters must then return fixed
// neutral answers: kind -1, a range of 0 to 1, and zero or false for the other values.
TEST_P(StorageBadIndex, GettersAnswerNeutralValuesAndSettersChangeNothing)
{
    StorageFixture f;
    const int32_t i = GetParam();
    std::vector<ParameterRecord> paramsBefore, paramsAfter;
    std::vector<ProgramRecord> programsBefore, programsAfter;
    f.storage.copyParameters(paramsBefore);
    f.storage.copyPrograms(programsBefore);

    f.storage.setKind(i, 1);
    f.storage.setNormalized(i, 0.5f);
    f.storage.setDefaultNormalized(i, 0.5f);
    f.storage.setPlain(i, 3.0f);
    f.storage.setBool(i, true);
    f.storage.setStep(i, 1);
    f.storage.setMin(i, -5.0f);
    f.storage.setMax(i, 5.0f);
    f.storage.setStepSize(i, 0.5f);
    f.storage.setFlags(i, 0x18);
    f.storage.setUnitId(i, 7);
    f.storage.setName(i, "x");
    f.storage.setUnits(i, "x");
    f.storage.setFormatters(i, standardFormatterSet(3));
    f.storage.setListStrings(i, kModes);
    f.storage.copyParameters(paramsAfter);
    f.storage.copyPrograms(programsAfter);
    // The loop below indexes both vectors by the same position, so a size mismatch has to stop the
    // test here.
    ASSERT_EQ(paramsAfter.size(), paramsBefore.size());
    for (size_t p = 0; p < paramsAfter.size(); ++p) {
        EXPECT_EQ(paramsAfter[p].kind, paramsBefore[p].kind);
        EXPECT_EQ(paramsAfter[p].min, paramsBefore[p].min);
        EXPECT_EQ(paramsAfter[p].flags, paramsBefore[p].flags);
        EXPECT_EQ(paramsAfter[p].name, paramsBefore[p].name);
    }
    for (size_t p = 0; p < programsAfter.size(); ++p) {
        EXPECT_EQ(programsAfter[p].values, programsBefore[p].values);
        EXPECT_EQ(programsAfter[p].defaults, programsBefore[p].defaults);
    }

    EXPECT_EQ(f.storage.getKind(i), -1);
    EXPECT_EQ(f.storage.getNormalized(i), 0.0f);
    EXPECT_EQ(f.storage.getDefaultNormalized(i), 0.0f);
    EXPECT_EQ(f.storage.getPlain(i), 0.0f);
    EXPECT_FALSE(f.storage.getBool(i));
    EXPECT_EQ(f.storage.getStep(i), 0);
    EXPECT_EQ(f.storage.getMin(i), 0.0f);
    EXPECT_EQ(f.storage.getMax(i), 1.0f);
    EXPECT_EQ(f.storage.getStepSize(i), 0.0f);
    EXPECT_EQ(f.storage.getFlags(i), 0);
    EXPECT_EQ(f.storage.getUnitId(i), 0);
    EXPECT_EQ(f.storage.getListStringCount(i), 0);
    EXPECT_EQ(f.storage.toNormalized(i, 7.0f), 7.0f);
    char buffer[256];
    std::strcpy(buffer, kUntouched);
    f.storage.getName(i, buffer, 255);
    f.storage.getUnits(i, buffer, 255);
    f.storage.getValueText(i, buffer, 255);
    f.storage.getListString(i, 0, buffer, 255);
    EXPECT_STREQ(buffer, kUntouched);
    // Starts with a real formatter so that getFormatters overwriting or clearing the set would be
    // noticed.
    OFormatterSet set = { formatInt, nullptr, nullptr };
    f.storage.getFormatters(i, set);
    EXPECT_EQ(set.text, &formatInt);
}

// The cases are the indices just outside both ends and two far ones. The names use the position in
// this list because a minus sign is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Indices, StorageBadIndex, testing::Values(-1, int32_t(kParamCount), 1000, INT32_MIN),
    [](const auto& info) { return "Index" + std::to_string(info.index); });

// ---- programs, units, records ---------------------------------------------------------

TEST(ParameterStorage, ProgramsHoldTheirValuesAsDefaults)
{
    StorageFixture f;
    EXPECT_EQ(f.storage.getProgramCount(), 2);
    EXPECT_EQ(f.storage.getCurrentProgram(), 0);
    char name[256] = {};
    f.storage.getProgramName(name, 255);
    EXPECT_STREQ(name, "Init");
    EXPECT_EQ(f.storage.getStep(kFive5), 4);
    EXPECT_EQ(f.storage.getNormalized(kMode), 0.5f);

    f.storage.selectProgram(1);
    f.storage.getProgramName(name, 255);
    EXPECT_STREQ(name, "Loud");
    EXPECT_FLOAT_EQ(f.storage.getPlain(kGain), 12.0f);
    EXPECT_EQ(f.storage.getPlain(kMode), 2.0f);
    EXPECT_TRUE(f.storage.getBool(kBypass));
    EXPECT_TRUE(f.storage.programDefaultsEqual(f.storage.getProgramValues()));

    f.storage.selectProgram(-1);
    EXPECT_EQ(f.storage.getCurrentProgram(), 1);
    f.storage.selectProgram(2);
    EXPECT_EQ(f.storage.getCurrentProgram(), 1);

    f.storage.setNormalized(kGain, 1.5f); // stored as given
    EXPECT_EQ(f.storage.getNormalized(kGain), 1.5f);
    // The default stays at 12 although the current value has moved, which is why values and
    // defaults compare unequal next.
    EXPECT_FLOAT_EQ(f.storage.getDefaultPlain(kGain), 12.0f);
    EXPECT_FALSE(f.storage.programDefaultsEqual(f.storage.getProgramValues()));
    std::vector<float> values;
    f.storage.copyProgramValues(values);
    EXPECT_TRUE(f.storage.programValuesEqual(values));
    values.pop_back();
    EXPECT_FALSE(f.storage.programValuesEqual(values));

    f.storage.selectProgram(0);
    EXPECT_EQ(f.storage.getNormalized(kGain), 0.5f); // the other program is untouched
}

TEST(ParameterStorage, RecordsCarryTheDescriptors)
{
    StorageFixture f;
    const std::vector<ParameterRecord>& r = f.storage.getParameterRecords();
    ASSERT_EQ(r.size(), size_t(kParamCount));
    EXPECT_STREQ(r[kGain].units.data(), "dB");
    EXPECT_EQ(r[kGain].unitId, 1);
    EXPECT_EQ(r[kMode].max, 2.0f); // lists span their entries
    // One over the entry count, not the 1/2 between neighbouring normalized entries.
    EXPECT_FLOAT_EQ(r[kMode].step, 1.0f / 3.0f);
    EXPECT_EQ(f.storage.getFlags(kBypass), kParameterIsBypass);
    EXPECT_EQ(f.storage.getStepSize(kRaw), 0.01f); // nothing stored
    char text[256];
    f.storage.getListString(kMode, 2, text, 255);
    EXPECT_STREQ(text, "Hard");
    std::strcpy(text, kUntouched);
    f.storage.getListString(kMode, 3, text, 255);
    EXPECT_STREQ(text, kUntouched);
    OFormatterSet set = {};
    f.storage.getFormatters(kGain, set);
    EXPECT_EQ(set.text, standardFormatterSet(1)->text);
}

TEST(ParameterStorage, UnitsSurviveClear)
{
    StorageFixture f;
    ASSERT_EQ(f.storage.getUnitDefinitionCount(), 2);
    UnitDefinition u;
    f.storage.getUnitDefinition(1, u);
    EXPECT_EQ(u.id, 2);
    EXPECT_EQ(u.parentId, 1);
    EXPECT_STREQ(u.name.data(), "Tone");
    UnitDefinition untouched;
    untouched.id = 42;
    f.storage.getUnitDefinition(2, untouched);
    EXPECT_EQ(untouched.id, 42);
    f.storage.clear();
    EXPECT_EQ(f.storage.getParameterCount(), 0);
    EXPECT_EQ(f.storage.getProgramCount(), 0);
    EXPECT_EQ(f.storage.getUnitDefinitionCount(), 2);
}

TEST(ParameterStorage, TextsAreCutAt255AndCopiesAtTheLength)
{
    StorageFixture f;
    const std::string longName(300, 'n');
    // Two limits apply: the stored name is cut to 255 of the 300 characters given, and a read is
    // cut again to the length passed, so a length of 2 returns nn.
    f.storage.setName(kGain, longName.c_str());
    char buffer[300];
    f.storage.getName(kGain, buffer, 299);
    EXPECT_EQ(std::strlen(buffer), 255u);
    f.storage.getName(kGain, buffer, 2);
    EXPECT_STREQ(buffer, "nn");
    f.storage.setName(kGain, nullptr); // ignored
    f.storage.getName(kGain, buffer, 299);
    EXPECT_EQ(std::strlen(buffer), 255u);
    f.storage.setProgramName("Renamed");
    f.storage.getProgramName(buffer, 255);
    EXPECT_STREQ(buffer, "Renamed");
    f.storage.getProgramName(nullptr, 255); // must not fault
}

// With no entries the formulas run on a count of 0: the maximum is 0 - 1 = -1 and the step is 1 /
// 0, infinite. Dividing by an infinite step gives entry 0, and the conversion back must answer 0
// as well, although there is no last index to divide by.
TEST(ParameterStorage, EmptyListHasInfiniteStepAndAnswersZero)
{
    StorageFixture f;
    const char* const none[] = { nullptr };
    f.storage.setListStrings(kMode, none);
    EXPECT_EQ(f.storage.getMin(kMode), 0.0f);
    EXPECT_EQ(f.storage.getMax(kMode), -1.0f);
    EXPECT_TRUE(std::isinf(f.storage.getStepSize(kMode)));
    EXPECT_EQ(f.storage.toPlain(kMode, 0.7f), 0.0f);
    EXPECT_EQ(f.storage.toNormalized(kMode, 2.0f), 0.0f);
    f.storage.setStep(kMode, 2);
    EXPECT_EQ(f.storage.getNormalized(kMode), 0.0f);
    EXPECT_EQ(f.storage.getStep(kMode), 0);
}

TEST(ParameterStorage, StepsOfListsAndQuantizedIndex)
{
    StorageFixture f;
    f.storage.setStep(kFive5, 2);
    EXPECT_EQ(f.storage.getNormalized(kFive5), 0.5f);
    f.storage.setStep(kFive5, 9);
    EXPECT_EQ(f.storage.getNormalized(kFive5), 1.0f);
    f.storage.setDefaultStep(kFive5, 1);
    EXPECT_EQ(f.storage.getDefaultStep(kFive5), 1);
    // The quotient is truncated, so 0.99 / 0.25 = 3.96 gives 3. A zero step and a NaN value both
    // answer 0, and the huge quotient of a 1e-30 step is limited to 2^30, since converting a float
    // beyond the int32_t range would be undefined.
    EXPECT_EQ(OParameterStorageBase::quantizedIndex(0.5f, 0.25f), 2);
    EXPECT_EQ(OParameterStorageBase::quantizedIndex(0.99f, 0.25f), 3);
    EXPECT_EQ(OParameterStorageBase::quantizedIndex(0.5f, 0.0f), 0);
    EXPECT_EQ(OParameterStorageBase::quantizedIndex(kNaN, 0.25f), 0);
    EXPECT_EQ(OParameterStorageBase::quantizedIndex(0.5f, 1e-30f), 1073741824);
}

// Normalized values live in the programs, so with none there is nowhere to store one: the setter
// and the renaming do nothing, and the getters give 0, an empty vector or an untouched buffer.
TEST(ParameterStorage, ParametersWithoutProgramsNeverIndexAnEmptyList)
{
    OParameterStorageBase storage;
    storage.setup(kParams, nullptr, 0, kParamCount);
    EXPECT_EQ(storage.getParameterCount(), int32_t(kParamCount));
    storage.setNormalized(kGain, 0.5f);
    storage.setProgramName("x");
    EXPECT_EQ(storage.getNormalized(kGain), 0.0f);
    EXPECT_TRUE(storage.getProgramValues().empty());
    char buffer[16];
    std::strcpy(buffer, kUntouched);
    storage.getProgramName(buffer, 15);
    EXPECT_STREQ(buffer, kUntouched);
    // Negative counts are taken as zero, and a second setup replaces the five parameters of the
    // first.
    storage.setup(nullptr, nullptr, -1, -5);
    EXPECT_EQ(storage.getParameterCount(), 0);
}

} // namespace
