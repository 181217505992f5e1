// The value fields' text analyzer: through the storage, the memory server's notation with a
// device attached, the strip's own notation without one.
#include <gtest/gtest.h>

#include <string>

#include "chstrip/ChStripParameters.h"
#include "chstrip/OJ7QTextAnalyzer.h"
#include "support/ParsingMemApi.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

// isValidText may rewrite its text, so literals go through a copy.
bool validText(OTextAnalyzer& analyzer, const char* text)
{
    // Null has to go straight to the analyzer, since building a std::string from a null pointer is
    // undefined.
    if (text == nullptr)
        return analyzer.isValidText(nullptr);
    std::string copy(text);
    return analyzer.isValidText(copy.data());
}

// The part of the channel-strip storage the analyzer reaches: textToPlain by device link.
class LinkedStorage : public OParameterStorageBase {
public:
    // The analyzer works through a storage and a parameter index, so the descriptors are set up
    // before a test can build one.
    LinkedStorage() { setup(parameterDescriptors(), programDescriptors(), kProgramCount, kParamCount); }
    bool textToPlain(int32_t i, const char* text, float& plain) const override
    {
        // The chstrip:: prefix is needed because this member hides the free function of the same
        // name. Server and unit are read at each call, so a test may attach a server after the
        // analyzer is built.
        return chstrip::textToPlain(i, text, plain, server, unit);
    }
    // Null stands for no device, which leaves the parsing to the strip's own notation.
    IQBMemAPI* server = nullptr;
    uint16_t unit = 0;
};

// The value is the parameter's step and not the quantity in the text: "2.00k" is step 84 of kMidF,
// and "0.0" is step 180 of kTotalGain.
struct AnalyzerCase {
    const char* what;
    int32_t index;
    const char* text;
    bool valid;
    double value;
};

class TextAnalyzerTest : public testing::TestWithParam<AnalyzerCase> {
protected:
    LinkedStorage storage_;
    ParsingMemApi server_;
};

TEST_P(TextAnalyzerTest, WithoutDevice)
{
    const auto& c = GetParam();
    OJ7QTextAnalyzer analyzer(storage_, c.index);
    EXPECT_EQ(validText(analyzer, c.text), c.valid);
    // Refused text gives 0, but so does the valid "-18.0" of kLowG, so the value alone cannot tell
    // the two apart and validity is checked separately.
    EXPECT_FLOAT_EQ(analyzer.textToValue(c.text), c.valid ? static_cast<float>(c.value) : 0.0f);
}

TEST_P(TextAnalyzerTest, WithDeviceTheServerParses)
{
    const auto& c = GetParam();
    storage_.server = &server_;
    storage_.unit = 2;
    OJ7QTextAnalyzer analyzer(storage_, c.index);
    // Each of the two calls parses once, which makes the count of two below. Keeping the results
    // in variables lets the later checks reuse them without adding a parse.
    const bool valid = validText(analyzer, c.text);
    const double value = analyzer.textToValue(c.text);
    ASSERT_EQ(server_.parses.size(), 2u) << "every text goes to the server";
    EXPECT_EQ(server_.parses[0].address, deviceAddress(c.index));
    EXPECT_EQ(server_.parses[0].channel, 2);
    // The device notation names the same steps as the strip's own.
    EXPECT_EQ(valid, c.valid);
    EXPECT_DOUBLE_EQ(value, c.valid ? c.value : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Notation, TextAnalyzerTest,
    testing::Values(AnalyzerCase { "FrequencyKilo", kMidF, "2.00k", true, 84 },
        AnalyzerCase { "FrequencyHz", kSideChainF, "500.0", true, 60 },
        AnalyzerCase { "RatioInf", kRatio, "INF", true, 120 },
        AnalyzerCase { "RatioFour", kRatio, "4.00", true, 60 },
        AnalyzerCase { "GainZero", kTotalGain, "0.0", true, 180 },
        AnalyzerCase { "GainNegative", kLowG, "-18.0", true, 0 },
        AnalyzerCase { "Drive", kDrive, "5.00", true, 100 },
        AnalyzerCase { "Release", kRelease, "100.1", true, 164 },
        AnalyzerCase { "Q", kMidQ, "1.00", true, 12 }, AnalyzerCase { "Knee", kKnee, "Hard", true, 2 }),
    [](const testing::TestParamInfo<AnalyzerCase>& info) { return std::string(info.param.what); });

// A server is attached here, yet it must see no parse: bypass is read by the strip itself even
// with a device, and "On" gives 1.
TEST(TextAnalyzerBypassTest, BypassHasNoDeviceTextAndParsesItself)
{
    LinkedStorage storage;
    ParsingMemApi server;
    storage.server = &server;
    OJ7QTextAnalyzer analyzer(storage, kBypass);
    EXPECT_TRUE(validText(analyzer, "On"));
    EXPECT_DOUBLE_EQ(analyzer.textToValue("On"), 1.0);
    EXPECT_TRUE(server.parses.empty());
}

TEST(TextAnalyzerBypassTest, RefusedTextIsInvalid)
{
    LinkedStorage storage;
    OJ7QTextAnalyzer analyzer(storage, kMidG);
    EXPECT_FALSE(validText(analyzer, ""));
    EXPECT_FALSE(validText(analyzer, "loud"));
    EXPECT_DOUBLE_EQ(analyzer.textToValue("loud"), 0.0);
    EXPECT_FALSE(validText(analyzer, nullptr));
    ParsingMemApi server;
    // The analyzer built above is kept, and from here on its texts go to the server, so refusal is
    // checked on both paths.
    storage.server = &server;
    EXPECT_FALSE(validText(analyzer, "L5")) << "a pan text means nothing to a gain";
    EXPECT_FALSE(validText(analyzer, nullptr));
}

} // namespace
} // namespace qb::test
