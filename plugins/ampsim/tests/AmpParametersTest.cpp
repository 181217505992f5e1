// The amp models' parameter sets: the value texts and the typed OUTPUT level (under the C
// and a comma-decimal locale), the conversions, each model's parameter rows, meters,
// programs, address map and effect type, and the factory program reaching each engine
// through the framework's effect, storage and core.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ampsim/AmpParameters.h"
#include "ampsim/AmpValueTexts.h"
#include "ampsim/TKHeritageClean.h"
#include "ampsim/TKHeritageCrunch.h"
#include "ampsim/TKHeritageDrive.h"
#include "ampsim/TKHeritageLead.h"
#include "framework/OParameterStorageBase.h"
#include "support/AmpTestEffect.h"
#include "testsupport/CommaLocale.h"

namespace qb::test {
namespace {

using namespace ampsim;

// NaN compares false with everything, so a clamp made of less-than and greater-than tests can let
// it through. The rows that use it pin the result to the bottom of the scale: "-INFdB" for the
// level, 1732 and 0 for the meter conversions.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs a formatter the way a caller with a fixed buffer of kValueTextSize does, and returns what
// it wrote up to the terminator.
std::string textOf(OTextFormatter f, float plain)
{
    char text[kValueTextSize];
    // No null is left in the buffer beforehand, so the end of the text can only come from the
    // formatter. A formatter that relied on a cleared buffer would show up as trailing x
    // characters.
    std::fill(std::begin(text), std::end(text), 'x');
    f(plain, text);
    return text;
}

struct TextRow {
    const char* name;
    OTextFormatter formatter;
    float plain;
    const char* text;
};

// Knob values are shown as a tenth of the plain value, so 55 gives "5.5" and 42.7 gives "4.3". The
// OUTPUT level first drops the fraction (64.9 reads as step 64) and is held to 0..127. Its texts
// between the two ends are padded after the sign, as in "- 0.1dB", so they keep one width.
const TextRow kTextRows[] = {
    { "KnobZero", formatKnobValue, 0, "0.0" },
    { "KnobFull", formatKnobValue, 100, "10.0" },
    { "KnobHalf", formatKnobValue, 55, "5.5" },
    { "KnobBetweenSteps", formatKnobValue, 42.7f, "4.3" },
    { "KnobOrOffAtZero", formatKnobValueOrOff, 0, "Off" },
    { "KnobOrOffAt55", formatKnobValueOrOff, 55, "5.5" },
    { "KnobOrOffFull", formatKnobValueOrOff, 100, "10.0" },
    { "OutputFull", formatOutputLevel, 127, "  0.0dB" },
    { "OutputZero", formatOutputLevel, 0, "-INFdB" },
    { "OutputHeldAbove", formatOutputLevel, 200, "  0.0dB" },
    { "OutputHeldBelow", formatOutputLevel, -5, "-INFdB" },
    { "OutputNaN", formatOutputLevel, kNaN, "-INFdB" },
    { "OutputStep1", formatOutputLevel, 1, "-84.2dB" },
    { "OutputStep64", formatOutputLevel, 64, "-11.9dB" },
    { "OutputTruncated", formatOutputLevel, 64.9f, "-11.9dB" },
    { "OutputStep126", formatOutputLevel, 126, "- 0.1dB" },
    { "ListThree", formatListValue, 3, "     3.000" },
    { "ListNegative", formatListValue, -2.5f, "    -2.500" },
    { "MeterOver", kMeterFormatter.text, 8191, "OVER" },
    { "MeterTop", kMeterFormatter.text, 8190, "0" },
    { "MeterSilent", kMeterFormatter.text, 0, "-oo" },
    { "MeterMid", kMeterFormatter.text, 5000, "-33" },
};

class AmpValueTextTest : public LocaleRows<TextRow> { };

// The expected text is the same whatever locale is active, so a formatter that took its decimal
// separator from the locale would fail here with "5,5".
TEST_P(AmpValueTextTest, FormatsInTheCLocale)
{
    EXPECT_EQ(textOf(row().formatter, row().plain), row().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, AmpValueTextTest, QB_LOCALE_ROWS(kTextRows), LocaleRowName());

// One typed text for the OUTPUT level and the step it must select.
struct ParseRow {
    const char* name;
    const char* text;
    int32_t step; // -1: names no level
};

// A level between two steps goes to the higher one: step 63 is -12.2 dB and step 64 is -11.9 dB,
// so "-12" gives 64, and "-84.1" passes step 1 (-84.2) and gives 2. The comparison has to use the
// level as shown, to one decimal: step 64 is exactly -11.905 dB, so typing its own text "-11.9dB"
// would otherwise give 65. From -90 down the result is 0, and from zero up it is 127.
const ParseRow kParseRows[] = {
    { "Minus12RoundsUpTo64", "-12", 64 },
    { "BelowMinus90", "-95", 0 },
    { "AtMinus90", "-90", 0 },
    { "JustAboveMinus90", "-89.9", 1 },
    { "Positive", "3", 127 },
    { "Zero", "0", 127 },
    { "JustBelowZero", "-0.05", 127 },
    { "TheLastStepBelowZero", "-0.1", 126 },
    { "Inf", "inf", 0 },
    { "MinusInfAnyCase", "-Inf", 0 },
    { "TheZeroText", "-INFdB", 0 },
    { "TheShownText", "-11.9dB", 64 },
    { "UnitAndBlanks", " -84.2 db ", 1 },
    { "BetweenSteps", "-84.1", 2 },
    { "BlankAfterTheSign", "- 0.1dB", 126 },
    { "NoNumber", "loud", -1 },
    { "Empty", "", -1 },
    { "CommaDecimal", "-11,9", -1 },
    { "TrailingWords", "-12 please", -1 },
    { "NotANumber", "nan", -1 },
    { "OutOfRange", "1e999", -1 },
};

class AmpOutputParseTest : public LocaleRows<ParseRow> { };

// A refused text must give an empty optional, which is distinct from step 0, the valid result for
// "-INFdB". The value streamed after the first check is read only when that check fails, which is
// when the optional holds one.
TEST_P(AmpOutputParseTest, ReadsTheLevelInTheCLocale)
{
    const std::optional<int32_t> step = outputLevelFromText(row().text);
    if (row().step < 0)
        EXPECT_FALSE(step.has_value()) << *step;
    else
        EXPECT_EQ(step, row().step);
}

INSTANTIATE_TEST_SUITE_P(Rows, AmpOutputParseTest, QB_LOCALE_ROWS(kParseRows), LocaleRowName());

// Walks the whole range to show that no two steps share a text. If two rounded to the same
// decimal, one of them would read back as the other.
TEST(AmpOutputTextTest, EveryTextReadsBackAsItsStep)
{
    // Stays in scope for the whole loop, so both the writing and the reading of each text happen
    // under the comma locale.
    CommaLocale comma;
    for (int32_t step = 0; step <= 127; ++step) {
        const std::string text(outputLevelText(step));
        EXPECT_LE(text.size(), 7u) << step;
        EXPECT_EQ(outputLevelFromText(text), step) << text;
        // The two ends have forms of their own: step 0 is "-INFdB", which is one character
        // shorter, and step 127 is "  0.0dB", without a minus sign.
        if (step > 0 && step < 127) {
            EXPECT_EQ(text[0], '-') << step;
            // The layout is a sign, four characters of magnitude, then the unit. A magnitude under
            // 10 has a blank after the sign, which the extraction below must step over because
            // from_chars does not skip blanks: "- 0.1dB" yields "0.1" and "-11.9dB" yields "11.9".
            EXPECT_EQ(text.substr(5), "dB") << step;
            // The magnitude is 40 log10(step/127) to one decimal.
            const std::string magnitude = text.substr(text[1] == ' ' ? 2 : 1, text[1] == ' ' ? 3 : 4);
            // from_chars leaves its target alone when it finds no number. The expected magnitudes
            // are all positive, so this negative start makes such a failure visible in the
            // comparison.
            double shown = -1.0;
            // from_chars ignores the locale, so the check itself reads a decimal point even while
            // the comma locale is active.
            std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), shown);
            // Half of the last shown decimal is the most that correct rounding can differ. Step 1
            // is 84.15 dB exactly and is shown as 84.2.
            EXPECT_NEAR(shown, -40.0 * std::log10(step / 127.0), 0.05) << text;
        }
    }
    // Steps outside 0..127 take the text of the nearer end.
    EXPECT_EQ(outputLevelText(-1), "-INFdB");
    EXPECT_EQ(outputLevelText(999), "  0.0dB");
}

TEST(AmpConversionTest, KnobsRoundListsDoNotAndMetersUseTheLevelScale)
{
    EXPECT_EQ(knobToPlain(0.5f, 0, 127), 64.0f) << "63.5 rounds away from zero";
    // 0.25 of the range 0..2 is 0.5, which must become 1. Rounding halves to even would give 0
    // here, although it would still pass the 63.5 case above.
    EXPECT_EQ(knobToPlain(0.25f, 0, 2), 1.0f);
    EXPECT_EQ(knobToPlain(1.0f / 3.0f, 0, 100), 33.0f);
    EXPECT_EQ(kOutputFormatter.toPlain, knobToPlain);
    // A list position keeps its fraction at this stage: halfway through 0..5 is 2.5, with no
    // rounding to an entry.
    EXPECT_EQ(listToPlain(0.5f, 0, 5), 2.5f);
    EXPECT_FLOAT_EQ(toNormalizedLinear(64, 0, 127), 64.0f / 127.0f);
    // With minimum and maximum equal, the plain formula would divide zero by zero, so the result
    // is fixed at 0.
    EXPECT_EQ(toNormalizedLinear(5, 5, 5), 0.0f) << "an empty range";

    // Both loops share this row: v is the input and plain the expected result. In the second loop
    // that result is a normalized value, not a plain one.
    struct Row {
        float v, plain;
    };
    // Steps below 1 give the floor value 1732, and steps from 34 up give the top value 8191, which
    // is the one shown as "OVER".
    for (const Row& r : { Row { 0, 1732 }, Row { 0.99f, 1732 }, Row { 1, 2036 }, Row { 33, 8190 },
             Row { 34, 8191 }, Row { 1000, 8191 }, Row { -3, 1732 }, Row { kNaN, 1732 } })
        EXPECT_EQ(meterStepToValue(r.v, 0, 8191), r.plain) << r.v;
    // The result is the step divided by 34, so 8190 gives 33/34 and only 8191 and above reach 1.
    // The two functions are not exact inverses: step 1 converts to 2036, yet a value as low as
    // 1733 already counts as step 1.
    for (const Row& r : { Row { 9000, 1.0f }, Row { 8192, 1.0f }, Row { 8191, 1.0f },
             Row { 8190, 33.0f / 34 }, Row { 1733, 1.0f / 34 }, Row { 0, 0 }, Row { kNaN, 0 } })
        EXPECT_EQ(meterValueToStep(r.v, 0, 8191), r.plain) << r.v;
}

// What a model's rows hold: names, and which are lists (with their strings) or the OUTPUT.
struct ModelRows {
    AmpModel model;
    // In parameter index order, with BYPASS last. The table test takes the expected count from
    // this list's length.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> lists; // per index; empty for a knob
};

const ModelRows kModelRows[] = {
    { AmpModel::kLead,
        { "TYPE", "GAIN", "MASTER", "TREBLE", "MIDDLE", "BASS", "PRESENCE", "OUTPUT", "BYPASS" },
        { { "High", "Low" }, {}, {}, {}, {}, {}, {}, {}, { "Off", "On" } } },
    { AmpModel::kCrunch, { "TYPE", "GAIN", "TREBLE", "MIDDLE", "BASS", "PRESENCE", "OUTPUT", "BYPASS" },
        { { "Normal", "Bright" }, {}, {}, {}, {}, {}, {}, { "Off", "On" } } },
    { AmpModel::kClean,
        { "VOLUME", "DISTORTION", "TREBLE", "MIDDLE", "BASS", "PRESENCE", "OUTPUT", "BLEND", "CHORUS",
            "SPEED", "DEPTH", "BYPASS" },
        { {}, {}, {}, {}, {}, {}, {}, {}, { "Cho", "Off", "Vib" }, {}, {}, { "Off", "On" } } },
    { AmpModel::kDrive,
        { "AMP TYPE", "GAIN", "MASTER", "TREBLE", "MIDDLE", "BASS", "PRESENCE", "OUTPUT", "BYPASS" },
        { { "Raw1", "Raw2", "Vintage1", "Vintage2", "Modern1", "Modern2" }, {}, {}, {}, {}, {}, {}, {},
            { "Off", "On" } } },
};

// Copies a null-terminated array of strings. A null array, as a knob may have, gives an empty
// list, so knobs and lists can be compared in the same way.
std::vector<std::string> listOf(const char* const* strings)
{
    std::vector<std::string> out;
    for (; strings != nullptr && *strings != nullptr; ++strings)
        out.emplace_back(*strings);
    return out;
}

TEST(AmpParameterTableTest, EachModelsRows)
{
    for (const ModelRows& m : kModelRows) {
        const AmpParameterSet& set = ampParameters(m.model);
        EXPECT_EQ(set.model, m.model);
        // Must stop the test on a mismatch, since the loop below indexes the parameters by the
        // expected count.
        ASSERT_EQ(set.parameters.size(), m.names.size());
        for (size_t i = 0; i < m.names.size(); ++i) {
            const ParameterDescriptor& d = set.parameters[i];
            SCOPED_TRACE(m.names[i]);
            EXPECT_EQ(d.name, m.names[i]);
            EXPECT_STREQ(d.units, "");
            EXPECT_EQ(listOf(d.listStrings), m.lists[i]);
            const bool isBypass = int32_t(i) == ampModel(m.model).bypassIndex;
            // For the last row both sides must be true and for the others both false, which ties
            // the model's bypassIndex to the end of the table.
            EXPECT_EQ(isBypass, i + 1 == m.names.size()) << "BYPASS is the last parameter";
            EXPECT_EQ(d.flags, isBypass ? kParameterIsBypass : 0);
            // Tested before the lists because BYPASS also carries strings ("Off", "On") and would
            // otherwise be expected to be of the list kind.
            if (isBypass) {
                EXPECT_EQ(d.kind, kParameterOnOff);
            } else if (!m.lists[i].empty()) {
                EXPECT_EQ(d.kind, kParameterList);
            } else if (m.names[i] == "OUTPUT") {
                EXPECT_EQ(d.kind, kParameterContinuous);
                EXPECT_EQ(d.max, 127.0f);
                // Steps are in normalized units: one of 127 level steps here, and 0.01 for a knob,
                // which is one plain unit of its 0..100 range.
                EXPECT_EQ(d.step, 1.0f / 127.0f);
                EXPECT_EQ(d.formatters, &kOutputFormatter);
            } else {
                EXPECT_EQ(d.kind, kParameterContinuous);
                EXPECT_EQ(d.min, 0.0f);
                EXPECT_EQ(d.max, 100.0f);
                EXPECT_EQ(d.step, 0.01f);
                EXPECT_EQ(d.formatters, m.names[i] == "DISTORTION" ? &kKnobOrOffFormatter : &kKnobFormatter);
            }
        }
    }
}

TEST(AmpParameterTableTest, MetersAndDeviceMeters)
{
    const char* names[] = { "Input L", "Input R", "Output L", "Output R" };
    for (int32_t i = 0; i < kAmpMeterCount; ++i) {
        const ParameterDescriptor& d = ampMeterParameters()[size_t(i)];
        EXPECT_STREQ(d.name, names[i]);
        EXPECT_STREQ(d.units, "dB");
        EXPECT_EQ(d.kind, kParameterContinuous);
        EXPECT_EQ(d.min, 0.0f);
        EXPECT_EQ(d.max, 8191.0f);
        EXPECT_EQ(d.step, 0.0f);
        EXPECT_EQ(d.formatters, &kMeterFormatter);
        // The four meters map to every second device meter: 32, 34, 36 and 38. An index on either
        // side of the range gives -1, as checked after the loop.
        EXPECT_EQ(meterToDeviceMeter(i), 32 + 2 * i);
    }
    EXPECT_EQ(meterToDeviceMeter(-1), -1);
    EXPECT_EQ(meterToDeviceMeter(4), -1);
}

TEST(AmpParameterTableTest, ProgramsAreThreeAlikeStartingUnbypassed)
{
    struct Row {
        AmpModel model;
        std::vector<float> values;
    };
    // Values are plain and in parameter index order, so a list holds an entry's index: the 1 at
    // CLEAN's ninth place selects "Off" for CHORUS. The final 0 leaves BYPASS off.
    const Row rows[] = {
        { AmpModel::kLead, { 0, 100, 49, 30, 80, 66, 29, 42, 0 } },
        { AmpModel::kCrunch, { 1, 46, 53, 70, 47, 28, 47, 0 } },
        { AmpModel::kClean, { 19, 0, 40, 50, 61, 30, 64, 50, 1, 50, 50, 0 } },
        { AmpModel::kDrive, { 3, 75, 40, 80, 50, 40, 90, 43, 0 } },
    };
    for (const Row& row : rows) {
        const AmpParameterSet& set = ampParameters(row.model);
        const char* names[] = { "Init1", "Init2", "Init3" };
        for (int32_t p = 0; p < kAmpProgramCount; ++p) {
            EXPECT_STREQ(set.programs[size_t(p)].name, names[p]);
            // A program's values are a bare pointer without a length, so the parameter count tells
            // how many to read. A program must therefore hold at least one value per parameter.
            const std::vector<float> values(
                set.programs[size_t(p)].values, set.programs[size_t(p)].values + set.parameters.size());
            EXPECT_EQ(values, row.values) << names[p];
        }
    }
}

TEST(AmpParameterTableTest, ListTextsThroughTheStorage)
{
    struct Row {
        AmpModel model;
        int32_t index;
        float plain;
        float max; // the list's range as the framework sets it
        const char* text;
    };
    // A list's maximum is its entry count less one, so the six entries of AMP TYPE give 5 and
    // plain 3 picks the fourth, "Vintage2". The knob, OUTPUT and BYPASS rows show that the storage
    // also uses each parameter's own formatter or strings.
    const Row rows[] = {
        { AmpModel::kDrive, 0, 3, 5, "Vintage2" },
        { AmpModel::kClean, 8, 2, 2, "Vib" },
        { AmpModel::kLead, 0, 1, 1, "Low" },
        { AmpModel::kCrunch, 0, 1, 1, "Bright" },
        { AmpModel::kClean, 1, 0, 100, "Off" },
        { AmpModel::kClean, 1, 55, 100, "5.5" },
        { AmpModel::kLead, 7, 64, 127, "-11.9dB" },
        { AmpModel::kLead, 8, 1, 1, "On" },
    };
    for (const Row& row : rows) {
        const AmpParameterSet& set = ampParameters(row.model);
        OParameterStorageBase storage;
        storage.setup(
            set.parameters.data(), set.programs.data(), kAmpProgramCount, int32_t(set.parameters.size()));
        EXPECT_EQ(storage.getMin(row.index), 0.0f);
        EXPECT_EQ(storage.getMax(row.index), row.max);
        char text[kValueTextSize];
        // The size passed is one less than the array, so one character stays outside the capacity
        // the storage is told about.
        storage.plainToText(row.index, row.plain, text, int32_t(sizeof text) - 1);
        EXPECT_STREQ(text, row.text);
    }
}

TEST(AmpAddressMapTest, EachModelsMapEndsAndPutsBypassAt87)
{
    struct Row {
        AmpModel model;
        // Pairs of parameter index and device address, in the order the map lists them. That order
        // is checked too, and it is not index order: LEAD's MASTER, index 2, comes after index 6.
        std::vector<std::pair<int32_t, int32_t>> pairs;
        int32_t effectType;
    };
    const Row rows[] = {
        { AmpModel::kLead,
            { { 0, 125 }, { 1, 126 }, { 3, 130 }, { 4, 129 }, { 5, 128 }, { 6, 131 }, { 2, 132 }, { 7, 133 },
                { 8, 87 } },
            7 },
        { AmpModel::kCrunch,
            { { 0, 107 }, { 1, 108 }, { 2, 112 }, { 3, 111 }, { 4, 110 }, { 5, 113 }, { 6, 115 }, { 7, 87 } },
            6 },
        { AmpModel::kClean,
            { { 7, 89 }, { 0, 90 }, { 2, 94 }, { 3, 93 }, { 4, 92 }, { 5, 95 }, { 1, 91 }, { 6, 97 },
                { 8, 102 }, { 9, 103 }, { 10, 104 }, { 11, 87 } },
            5 },
        { AmpModel::kDrive,
            { { 0, 143 }, { 1, 144 }, { 3, 148 }, { 4, 147 }, { 5, 146 }, { 6, 149 }, { 2, 150 }, { 7, 151 },
                { 8, 87 } },
            8 },
    };
    for (const Row& row : rows) {
        const AmpParameterSet& set = ampParameters(row.model);
        SCOPED_TRACE(set.parameters[0].name);
        EXPECT_EQ(set.effectTypeId, row.effectType);
        // The extra entry is the end marker. The count must hold before the loop below indexes the
        // map.
        ASSERT_EQ(set.addressMap.size(), row.pairs.size() + 1);
        EXPECT_EQ(set.addressMap.back().index, kAddressMapEnd);
        // Sets drop duplicates, so comparing their sizes with the expected counts afterwards shows
        // whether an index or an address occurs twice.
        std::set<int32_t> indexes, addresses;
        for (size_t i = 0; i < row.pairs.size(); ++i) {
            EXPECT_EQ(set.addressMap[i].index, row.pairs[i].first) << i;
            EXPECT_EQ(set.addressMap[i].address, row.pairs[i].second) << i;
            indexes.insert(set.addressMap[i].index);
            addresses.insert(set.addressMap[i].address);
            EXPECT_GE(set.addressMap[i].address, 87);
            EXPECT_LE(set.addressMap[i].address, 160);
        }
        // Every parameter is written to a device address of its own.
        EXPECT_EQ(indexes.size(), set.parameters.size());
        // As many distinct indexes as there are parameters, with the highest equal to the count
        // less one, means that the map skips none.
        EXPECT_EQ(*indexes.rbegin(), int32_t(set.parameters.size()) - 1);
        EXPECT_EQ(addresses.size(), row.pairs.size());
        EXPECT_EQ(deviceAddressOf(row.model, ampModel(row.model).bypassIndex), kBypassDeviceAddress);
        EXPECT_EQ(deviceAddressOf(row.model, int32_t(set.parameters.size())), -1)
            << "the meters are not mapped";
        EXPECT_EQ(deviceAddressOf(row.model, -2), -1);
    }
}

// An effect running a model's core with its storage: the framework hands the core every
// value of the selected program.
template <class Core> struct LoadedEffect {
    explicit LoadedEffect(AmpModel model)
        : set(ampParameters(model))
    {
        // The storage is attached before the core is built and attached, so the parameters and
        // programs are in place by then. It is handed pointers into the model's set, not a
        // container.
        effect.attachStorage(new OParameterStorageBase(), set.parameters.data(), set.programs.data(),
            kAmpProgramCount, int32_t(set.parameters.size()));
        core = new Core(&effect);
        effect.attachCore(core);
    }
    // The engine's control i equals program value i for every control before BYPASS.
    void expectProgramInEngine(const std::vector<float>& values)
    {
        // BYPASS is the last index, so stopping there covers every other parameter. The program
        // values are whole numbers, so the cast to the engine's integer type loses nothing.
        for (int32_t i = 0; i < ampModel(set.model).bypassIndex; ++i)
            EXPECT_EQ(core->engine().control(i), int16_t(values[size_t(i)]))
                << set.parameters[size_t(i)].name;
    }
    // A reference to the set that ampParameters returns, so that set has to outlive this object.
    const AmpParameterSet& set;
    AmpTestEffect effect;
    // Kept so that tests can reach the engine. This struct does not delete it.
    Core* core;
};

// The knob passed in must have the 0..100 range, since the check below expects 50 from a
// normalized 0.5. listLast is the index of the list's last entry, not its entry count.
template <class Core> void expectProgramsLoad(AmpModel model, int32_t knob, int32_t list, int32_t listLast)
{
    LoadedEffect<Core> loaded(model);
    const AmpParameterSet& set = loaded.set;
    const std::vector<float> program(set.programs[0].values, set.programs[0].values + set.parameters.size());
    // Nothing has selected a program yet, so attaching the storage and the core must by itself
    // bring the first program to the engine.
    loaded.expectProgramInEngine(program);
    // The three programs are alike, so the values expected after the switch are the same ones.
    loaded.effect.selectProgram(2);
    loaded.expectProgramInEngine(program);
    // Host values go the same way: a knob's normalized value as its step, a list's last
    // entry as its index.
    loaded.effect.setNormalized(knob, 0.5f);
    EXPECT_EQ(loaded.core->engine().control(knob), 50);
    loaded.effect.setNormalized(list, 1.0f);
    // Normalized 1.0 is the list's maximum: 1 for a list of two entries and 5 for AMP TYPE with
    // its six.
    EXPECT_EQ(loaded.core->engine().control(list), listLast);
}

// Each model has a block of its own so that its trace label ends with it, and a failure inside the
// shared template names only the model that was running.
TEST(AmpProgramLoadTest, TheFactoryProgramReachesEachEngine)
{
    {
        SCOPED_TRACE("LEAD");
        expectProgramsLoad<TKHeritageLead>(
            AmpModel::kLead, VstTKHeritageLead::kGain, VstTKHeritageLead::kType, 1);
    }
    {
        SCOPED_TRACE("CRUNCH");
        expectProgramsLoad<TKHeritageCrunch>(
            AmpModel::kCrunch, VstTKHeritageCrunch::kBass, VstTKHeritageCrunch::kType, 1);
    }
    {
        SCOPED_TRACE("CLEAN");
        expectProgramsLoad<TKHeritageClean>(
            AmpModel::kClean, VstTKHeritageClean::kSpeed, VstTKHeritageClean::kChorus, kChorusVib);
    }
    {
        SCOPED_TRACE("DRIVE");
        expectProgramsLoad<TKHeritageDrive>(
            AmpModel::kDrive, VstTKHeritageDrive::kTreble, VstTKHeritageDrive::kAmpType, 5);
    }
}

} // namespace
} // namespace qb::test
