// The attack, release and reverb-balance texts are known only at some rows. The attack and
// release series are filled by log-linear interpolation between them, the balance by steps
// of 0.5 or 1. These tests pin the known rows and check each series' filling
// (QB318_PRINT_TEXT_TABLES=1 prints the interpolated data).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// rows must rise and run from first to last, because the interpolation test rebuilds a whole
// series from them. decimals tells how many decimals a number of that size is printed with.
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
    // value() throws for a text that is no number, which fails the test.
    return qb::text::parseDecimal(text).value();
}

// 9.9996 becomes 10.000 with three decimals and therefore takes two.
int attackDecimals(double x)
{
    // Three decimals below 10, two from there on (decided on the rounded value).
    return number(qb::text::formatFixed(x, 3)) < 10.0 ? 3 : 2;
}
int oneDecimal(double)
{
    return 1;
}

// The two log-linear series must stay in front, because LogLinearSeries takes its cases by
// position.
const SeriesCase kSeries[] = {
    { "Attack", compAttackTexts, 57, 283,
        { { 57, "0.092" }, { 100, "0.333" }, { 150, "1.488" }, { 200, "6.656" }, { 250, "29.77" },
            { 283, "80.00" } },
        attackDecimals },
    { "Release", compReleaseTexts, 24, 300,
        { { 24, "9.3" }, { 100, "33.9" }, { 150, "79.0" }, { 200, "184.0" }, { 250, "428.8" },
            { 300, "999.0" } },
        oneDecimal },
    { "ReverbBalance", reverbBalanceTexts, 1, 127,
        { { 1, "0.0" }, { 2, "1.0" }, { 3, "1.5" }, { 4, "2.0" }, { 5, "3.0" }, { 8, "5.5" }, { 14, "10.0" },
            { 64, "50.0" }, { 100, "78.5" }, { 126, "99.0" }, { 127, "100.0" } },
        oneDecimal },
};

// GoogleTest finds this function by argument-dependent lookup and prints the name instead of the
// bytes of the struct.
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
        // Stops the test at a missing row, before its text is compared.
        ASSERT_NE(s.at(r.value), nullptr) << r.value;
        EXPECT_STREQ(s.at(r.value), r.text) << "value " << r.value;
    }
    EXPECT_EQ(s.at(c.first - 1), nullptr);
    EXPECT_EQ(s.at(c.last + 1), nullptr);
}

TEST_P(InterpolatedSeries, StrictlyRising)
{
    const TextSeries s = GetParam().series();
    // Compared as numbers, since "9.999" sorts after "10.00" as text. Equal neighbours would also
    // spoil the way back, where walkTable returns the first exact match.
    for (std::size_t i = 1; i < s.texts.size(); ++i)
        EXPECT_LT(number(s.texts[i - 1]), number(s.texts[i])) << "value " << s.first + std::int32_t(i);
}

TEST_P(InterpolatedSeries, EveryTextHasTheSeriesDecimals)
{
    const SeriesCase& c = GetParam();
    const TextSeries s = c.series();
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        const std::string text = s.texts[i];
        // Reading a text and formatting it again must give the same text, which exposes a wrong
        // number of decimals.
        EXPECT_EQ(text, qb::text::formatFixed(number(text), c.decimals(number(text))))
            << "value " << s.first + std::int32_t(i);
    }
}

// The attack and release series (the first two cases).
class LogLinearSeries : public InterpolatedSeries { };

TEST_P(LogLinearSeries, FilledByLogLinearInterpolation)
{
    const SeriesCase& c = GetParam();
    const TextSeries s = c.series();
    std::vector<std::string> expected;
    for (std::size_t r = 0; r + 1 < c.rows.size(); ++r) {
        const double a = number(c.rows[r].text), b = number(c.rows[r + 1].text);
        const int va = c.rows[r].value, vb = c.rows[r + 1].value;
        // Each stretch adds its left row and the values between; its right row comes from the next
        // stretch, or after the loop for the last one.
        expected.emplace_back(c.rows[r].text);
        for (int v = va + 1; v < vb; ++v) {
            // Halfway between two rows this is their geometric mean: attack value 125 lies between
            // 0.333 and 1.488 and gives 0.704.
            const double x = std::exp(std::log(a) + (std::log(b) - std::log(a)) * (v - va) / (vb - va));
            expected.push_back(qb::text::formatFixed(x, c.decimals(x)));
        }
    }
    expected.emplace_back(c.rows.back().text);

    // Unset, empty or starting with 0 means no printing. The output is the expected series
    // computed here, not the texts under test.
    if (const char* print = std::getenv("QB318_PRINT_TEXT_TABLES"); print && *print && *print != '0') {
        std::printf("// %s, values %d..%d\n", c.name, c.first, c.last);
        for (std::size_t i = 0; i < expected.size(); ++i)
            std::printf("\"%s\",%s", expected[i].c_str(), (i % 10 == 9) ? "\n" : " ");
        std::printf("\n");
    }
    // The loop below indexes both by the same i, so the sizes must agree first.
    ASSERT_EQ(expected.size(), s.texts.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], s.texts[i]) << "value " << s.first + std::int32_t(i);
}

// The balance moves in half or whole percent only, through every known row.
TEST(ReverbBalanceTexts, RiseInHalfOrWholeSteps)
{
    const TextSeries s = reverbBalanceTexts();
    // Starts at 2, the first value with a predecessor.
    for (std::int32_t v = 2; v <= 127; ++v) {
        const double step = number(s.at(v)) - number(s.at(v - 1));
        EXPECT_TRUE(std::abs(step - 0.5) < 1e-9 || std::abs(step - 1.0) < 1e-9)
            << "value " << v << ": " << s.at(v - 1) << " -> " << s.at(v);
    }
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Tables, InterpolatedSeries, ::testing::ValuesIn(kSeries),
    [](const auto& info) { return std::string(info.param.name); });
// The end pointer is exclusive, which leaves out the balance: it rises in steps of 0.5 or 1 and is
// not a plain interpolation.
INSTANTIATE_TEST_SUITE_P(Tables, LogLinearSeries, ::testing::ValuesIn(kSeries, kSeries + 2),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::mem
