// The attack, release and reverb-balance texts are known only at some rows, from the device
// and from the channel-strip effect that shows the same parameters; these tests pin those
// rows and the rule each series follows between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "memapi/texts/InterpolatedTexts.h"
#include "text/Number.h"

namespace qb::mem {
namespace {

struct Row {
    std::int32_t value;
    const char* text;
};

struct SeriesCase {
    const char* name;
    TextSeries (*series)();
    std::int32_t first;
    std::int32_t last;
    std::vector<Row> rows;
    int (*decimals)(double);
};

// Locale-independent, unlike std::stod.
double number(const std::string& text)
{
    return qb::text::parseDecimal(text).value();
}

int attackDecimals(double x)
{
    // Three decimals below 10, two from there on (decided on the rounded value).
    return number(qb::text::formatFixed(x, 3)) < 10.0 ? 3 : 2;
}
int oneDecimal(double)
{
    return 1;
}

const SeriesCase kSeries[] = {
    { "Attack", compAttackTexts, 57, 283,
        { { 57, "0.092" }, { 100, "0.333" }, { 137, "1.008" }, { 150, "1.488" }, { 183, "4.000" },
            { 200, "6.656" }, { 213, "9.826" }, { 214, "10.12" }, { 250, "29.77" }, { 283, "80.00" } },
        attackDecimals },
    { "Release", compReleaseTexts, 24, 300,
        { { 24, "9.3" }, { 28, "10.0" }, { 100, "33.9" }, { 123, "50.0" }, { 150, "79.0" }, { 164, "100.1" },
            { 200, "184.0" }, { 205, "200.3" }, { 250, "428.8" }, { 259, "499.3" }, { 299, "982.2" },
            { 300, "999.0" } },
        oneDecimal },
    { "ReverbBalance", reverbBalanceTexts, 1, 127,
        { { 1, "0.0" }, { 2, "1.0" }, { 3, "1.5" }, { 4, "2.0" }, { 5, "3.0" }, { 8, "5.5" }, { 14, "10.0" },
            { 64, "50.0" }, { 100, "78.5" }, { 126, "99.0" }, { 127, "100.0" } },
        oneDecimal },
};

void PrintTo(const SeriesCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterpolatedSeries : public ::testing::TestWithParam<SeriesCase> { };

TEST_P(InterpolatedSeries, KnownRowsHold)
{
    const SeriesCase& c = GetParam();
    const TextSeries s = c.series();
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.first + std::int32_t(s.texts.size()) - 1, c.last);
    for (const Row& r : c.rows) {
        ASSERT_NE(s.at(r.value), nullptr) << r.value;
        EXPECT_STREQ(s.at(r.value), r.text) << "value " << r.value;
    }
    EXPECT_EQ(s.at(c.first - 1), nullptr);
    EXPECT_EQ(s.at(c.last + 1), nullptr);
}

TEST_P(InterpolatedSeries, StrictlyRising)
{
    const TextSeries s = GetParam().series();
    for (std::size_t i = 1; i < s.texts.size(); ++i)
        EXPECT_LT(number(s.texts[i - 1]), number(s.texts[i])) << "value " << s.first + std::int32_t(i);
}

TEST_P(InterpolatedSeries, EveryTextHasTheSeriesDecimals)
{
    const SeriesCase& c = GetParam();
    const TextSeries s = c.series();
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        const std::string text = s.texts[i];
        const double x = number(text);
        EXPECT_EQ(text, qb::text::formatFixed(x, c.decimals(x))) << "value " << s.first + std::int32_t(i);
    }
}

TEST(AttackTexts, FollowTheCompressorRule)
{
    const TextSeries s = compAttackTexts();
    for (std::int32_t v = 57; v <= 283; ++v) {
        const double ms = 4.0 * std::pow(20.0, (v - 183) / 100.0);
        const double shown = number(s.at(v));
        EXPECT_NEAR(shown, ms, shown < 10.0 ? 0.0005 + 1e-9 : 0.005 + 1e-9) << "value " << v;
    }
}

TEST(ReleaseTexts, StayWithinOnePercentOfTheRule)
{
    const TextSeries s = compReleaseTexts();
    for (std::int32_t v = 24; v <= 300; ++v) {
        const double rule = 10.0 * std::pow(10.0, (v - 28) / 136.0);
        EXPECT_NEAR(number(s.at(v)), rule, rule * 0.01) << "value " << v;
    }
}

TEST(ReverbBalanceTexts, RiseInHalfOrWholeSteps)
{
    const TextSeries s = reverbBalanceTexts();
    for (std::int32_t v = 2; v <= 127; ++v) {
        const double step = number(s.at(v)) - number(s.at(v - 1));
        EXPECT_TRUE(std::abs(step - 0.5) < 1e-9 || std::abs(step - 1.0) < 1e-9)
            << "value " << v << ": " << s.at(v - 1) << " -> " << s.at(v);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, InterpolatedSeries, ::testing::ValuesIn(kSeries),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::mem
