// What the amp editors' value displays make of typed text, under the C and a comma-decimal
// process locale: knobs take a tenth of their value, OUTPUT a level in dB (as a number, as
// its own text or as INF), CLEAN's DISTORTION also "OFF"; what none of them takes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ampsim/AmpTextAnalyzers.h"
#include "testsupport/CommaLocale.h"

namespace qb::test {
namespace {

using namespace ampsim;

enum class Analyzer { kX10, kOutput, kX10AndOff };

// The default branch serves kX10AndOff, so an enumerator added later would silently get that
// analyzer until it has a case of its own.
std::unique_ptr<OTextAnalyzer> make(Analyzer a)
{
    switch (a) {
    case Analyzer::kX10:
        return std::make_unique<OTextAnalyzerX10>();
    case Analyzer::kOutput:
        return std::make_unique<OTextAnalyzerOutput>();
    default:
        return std::make_unique<OTextAnalyzerX10AndOff>();
    }
}

struct TypedRow {
    const char* name;
    Analyzer analyzer;
    const char* typed;
    bool valid;
    float value; // when valid
};

// A knob's number is multiplied by ten, so "5.5" gives 55. OUTPUT picks a level from its dB table,
// so "-12" and the display's own "-11.9dB" both land on 64, and values beyond either end stop at 0
// or 127. "-1k" is read as -1000 dB and so falls to 0. The decimal sign is the point under both
// locales, which is why the comma rows are invalid even where the locale uses a comma.
const TypedRow kTypedRows[] = {
    { "KnobTenths", Analyzer::kX10, "5.5", true, 55 },
    { "KnobWhole", Analyzer::kX10, "10", true, 100 },
    { "KnobBlanks", Analyzer::kX10, " 4.2 ", true, 42 },
    { "KnobComma", Analyzer::kX10, "4,2", false, 0 },
    { "KnobWord", Analyzer::kX10, "loud", false, 0 },
    { "KnobOffIsNoNumber", Analyzer::kX10, "off", false, 0 },
    { "OutputMinus12", Analyzer::kOutput, "-12", true, 64 },
    { "OutputBelowTheTable", Analyzer::kOutput, "-95", true, 0 },
    { "OutputAboveZero", Analyzer::kOutput, "3", true, 127 },
    { "OutputInfLower", Analyzer::kOutput, "inf", true, 0 },
    { "OutputInfMixed", Analyzer::kOutput, "Inf", true, 0 },
    { "OutputMinusInf", Analyzer::kOutput, "-INF", true, 0 },
    { "OutputOwnText", Analyzer::kOutput, "-11.9dB", true, 64 },
    { "OutputOwnTextWithBlank", Analyzer::kOutput, "- 0.1dB", true, 126 },
    { "OutputSilenceText", Analyzer::kOutput, "-INFdB", true, 0 },
    { "OutputMetricSuffix", Analyzer::kOutput, "-1k", true, 0 },
    { "OutputComma", Analyzer::kOutput, "-11,9", false, 0 },
    { "OutputNan", Analyzer::kOutput, "nan", false, 0 },
    { "OutputEmpty", Analyzer::kOutput, "", false, 0 },
    { "DistortionOffLower", Analyzer::kX10AndOff, "off", true, 0 },
    { "DistortionOffUpper", Analyzer::kX10AndOff, "OFF", true, 0 },
    { "DistortionOffBlanks", Analyzer::kX10AndOff, " Off ", true, 0 },
    { "DistortionNumber", Analyzer::kX10AndOff, "4.2", true, 42 },
    { "DistortionHalfWord", Analyzer::kX10AndOff, "of", false, 0 },
    { "DistortionComma", Analyzer::kX10AndOff, "4,2", false, 0 },
};

class TypedValueTest : public LocaleRows<TypedRow> { };

TEST_P(TypedValueTest, ReadsTheTypedValue)
{
    const TypedRow& r = row();
    const std::unique_ptr<OTextAnalyzer> analyzer = make(r.analyzer);
    // The analyzers get a writable copy. The zero fill and the limit of one less than the buffer
    // size keep it terminated even for text that would fill it.
    char text[256] = {};
    std::strncpy(text, r.typed, sizeof text - 1);
    // A mismatch ends the test here, so textToValue is called only on text that isValidText has
    // accepted.
    ASSERT_EQ(analyzer->isValidText(text), r.valid) << '"' << r.typed << '"';
    if (r.valid) {
        EXPECT_FLOAT_EQ(analyzer->textToValue(text), r.value) << '"' << r.typed << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(AmpTextAnalyzers, TypedValueTest, QB_LOCALE_ROWS(kTypedRows), LocaleRowName());

TEST(AmpTextAnalyzersTest, NullTextIsNeverValid)
{
    // A null pointer must be refused by isValidText itself, before any reading of the text begins.
    for (Analyzer a : { Analyzer::kX10, Analyzer::kOutput, Analyzer::kX10AndOff })
        EXPECT_FALSE(make(a)->isValidText(nullptr));
}

} // namespace
} // namespace qb::test
