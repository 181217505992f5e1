// The complete string class: number readers, under the C locale and a comma-decimal one.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "StringTestSupport.h"

namespace {

using namespace Kolvarden;

// One row of the table: run does a whole read and reports whether it succeeded. The test compares
// value only when ok is true, so the 0 in a failing row is never checked.
struct ScanRow {
    const char* name;
    std::function<bool(double&)> run; // the value read, as a double
    bool ok;
    double value;
};

class StringScanTest : public qb::test::StringRows<ScanRow> { };

TEST_P(StringScanTest, Reads)
{
    double value = -12345;
    EXPECT_EQ(row().run(value), row().ok);
    if (row().ok) {
        EXPECT_EQ(value, row().value);
    }
}

// Binds a text, a start index and the scan-on flag to one reader, given as a member pointer, so
// that readers of different number types fit the same row type. T must be the type that the reader
// stores into. The lambda copies the pointer, not the characters, so the text has to outlive the
// row, as the literals below do.
template <class T, class Scan>
std::function<bool(double&)> reading(const char16* text, int32 start, bool on, Scan scan)
{
    return [=](double& out) {
        T v {};
        bool ok = (ConstString(text).*scan)(v, start, on);
        // Runs after a failed read too. As a double, 18446744073709551615 rounds to 2^64, and so
        // does the literal in the UInt64 row, so the two match exactly.
        out = double(v);
        return ok;
    };
}

// Numbers too large for their type are cut, not refused: 4294967297 is 2^32 + 1 and gives 1, and
// 1FF gives its low byte FF, which is 255.
const ScanRow kScanRows[] = {
    { "FloatFromTheBlankOfAVersion", reading<double>(u"Version 7,5", 7, false, &ConstString::scanFloat), true,
        7.5 },
    { "FloatWithAPoint", reading<double>(u"Version 7.5", 7, false, &ConstString::scanFloat), true, 7.5 },
    { "FloatScanningOn", reading<double>(u"v=x1,25", 0, true, &ConstString::scanFloat), true, 1.25 },
    { "FloatNotScanningOn", reading<double>(u"v=x1,25", 0, false, &ConstString::scanFloat), false, 0 },
    { "Int64Negative", reading<int64>(u"  -42abc", 0, false, &ConstString::scanInt64), true, -42 },
    { "Int64ScanningOn", reading<int64>(u"abc 17", 0, true, &ConstString::scanInt64), true, 17 },
    { "Int64NoNumber", reading<int64>(u"abc", 0, true, &ConstString::scanInt64), false, 0 },
    { "Int64StartOutOfRange", reading<int64>(u"12", 2, true, &ConstString::scanInt64), false, 0 },
    { "Int64NoDigitsBeyondAscii", reading<int64>(u"\u0661\u0662", 0, true, &ConstString::scanInt64), false,
        0 },
    { "UInt64", reading<uint64>(u"18446744073709551615", 0, false, &ConstString::scanUInt64), true,
        18446744073709551615.0 },
    { "Int32KeepsTheLow32Bits", reading<int32>(u"4294967297", 0, false, &ConstString::scanInt32), true, 1 },
    { "UInt32KeepsTheLow32Bits", reading<uint32>(u"4294967298", 0, false, &ConstString::scanUInt32), true,
        2 },
    { "HexKeepsTheLow8Bits", reading<uint8>(u"#1FF", 1, false, &ConstString::scanHex), true, 255 },
    { "HexWithPrefix", reading<uint8>(u"0x2a", 0, false, &ConstString::scanHex), true, 42 },
};
INSTANTIATE_TEST_SUITE_P(Rows, StringScanTest, QB_LOCALE_ROWS(kScanRows), LocaleRowName());

TEST(StringScanTest, EightBitTextReadsTheSame)
{
    // A plain TEST does not run the SetUp of the fixture with the same name, so the code pages are
    // installed here.
    qb::extension::installSystemCodePage();
    int64 v = 0;
    EXPECT_TRUE(ConstString("Take \xE9 12").scanInt64(v, 0, true));
    EXPECT_EQ(v, 12);
    double d = 0;
    EXPECT_TRUE(ConstString("Version 7,5").scanFloat(d, 7, false));
    EXPECT_EQ(d, 7.5);
}

} // namespace
