// SDK strings and the streamer, run in the C locale and again under a comma-decimal one.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>

#include "MemoryStream.h"
#include "sdk/base/FStreamer.h"
#include "sdk/base/String.h"

namespace {

using namespace Kolvarden;

// Runs each string and streamer check once per locale name, to show that number parsing and
// formatting do not follow the process's decimal separator. SetUp switches the process to the
// locale and TearDown puts C back, because setlocale changes global state that would leak into
// later tests. The bodies build a string in one width, then read or change it in the other and
// check text, length and width. Such a read can convert the string itself, so the order of the
// expectations inside a test matters.
class StringTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // setlocale returns null for a locale that is not installed. The fatal failure leaves
        // SetUp, and gtest then does not run the test body, so nothing passes by accident under
        // the wrong locale.
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_FAIL() << "locale " << GetParam() << " not installed; scripts/setup-deps makes it";
        if (std::string(GetParam()) != "C") {
            ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the process must really use a comma here";
        }
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Returns a copy, so the result stays valid whatever happens to the string's buffer afterwards.
std::u16string wide(const String& s)
{
    return s.wideText();
}

TEST_P(StringTest, DefaultIsWideAndEmpty)
{
    String s;
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(s.length(), 0);
    EXPECT_STREQ(s.narrowText(), "");
    EXPECT_EQ(std::u16string(s.wideText()), u"");
}

TEST_P(StringTest, ReadingInTheOtherWidthConvertsInPlace)
{
    String s("abc");
    EXPECT_FALSE(s.isWide());
    EXPECT_EQ(std::u16string(s.wideText()), u"abc");
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(s.length(), 3);
    // The eight-bit read turns the string narrow again, which the next check confirms.
    EXPECT_EQ(s.charAt8(1), 'b');
    EXPECT_FALSE(s.isWide());
    // Index 3 equals the length, so this reads the terminating zero.
    EXPECT_EQ(s.charAt16(3), 0);
}

TEST_P(StringTest, EightBitTextIsUtf8AndBadBytesFailWithoutChange)
{
    // C3 A9 is one character in UTF-8: five bytes of narrow text become four wide units, hence the
    // length of 4 below.
    String s("caf\xC3\xA9");
    EXPECT_EQ(std::u16string(s.wideText()), u"caf\u00E9");
    EXPECT_EQ(s.length(), 4);
    // E9 opens a three-byte UTF-8 sequence, but the text ends there, so the conversion must fail
    // and leave the bytes alone.
    String bad("ab\xE9");
    EXPECT_FALSE(bad.toWideString());
    EXPECT_FALSE(bad.isWide());
    EXPECT_EQ(std::u16string(bad.wideText()), u"") << "a failed conversion reads as empty";
    EXPECT_STREQ(bad.narrowText(), "ab\xE9");
    // D800 is half of a surrogate pair and has no UTF-8 form on its own, so this direction fails
    // too.
    String lone(u"x\xD800");
    EXPECT_FALSE(lone.toMultiByte());
    EXPECT_STREQ(lone.narrowText(), "");
    EXPECT_FALSE(String("a").toWideString(1252)) << "only the UTF-8 code page here";
}

// One parse: the text, where to begin, whether to skip ahead to the first number, and the result.
// The value is compared only when ok is true.
struct ParseCase {
    const char* text;
    int32 offset;
    bool scanToEnd;
    bool ok;
    double value;
};

TEST_P(StringTest, ParseDoubleReadsTheFirstCommaAsAPoint)
{
    // In "1,5,2" the first comma acts as the point and the second ends the number, giving 1.5.
    // Offset 2 in "v=-3.25dB" lands on the minus sign. Offset 2 in "12" is already the end, so
    // scanning finds nothing.
    const ParseCase cases[] = {
        { "0,75", 0, false, true, 0.75 },
        { "x1.5", 0, true, true, 1.5 },
        { "x1.5", 0, false, false, 0 },
        { "1,5,2", 0, false, true, 1.5 },
        { "2.60", 0, false, true, 2.6 },
        { "abc", 0, true, false, 0 },
        { "v=-3.25dB", 2, false, true, -3.25 },
        { "12", 2, true, false, 0 },
        { "", 0, true, false, 0 },
    };
    for (const ParseCase& c : cases) {
        for (bool asWide : { false, true }) {
            String s(c.text);
            if (asWide)
                s.toWideString();
            // No case expects -99, so a parse that reports success without storing a value is
            // caught.
            double v = -99;
            EXPECT_EQ(s.parseDouble(v, c.offset, c.scanToEnd), c.ok) << c.text << " wide=" << asWide;
            if (c.ok) {
                EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            }
        }
    }
}

TEST_P(StringTest, FormatUsesThePointAndCutsAt4095)
{
    String s;
    s.format("%.2f|%d|%s", 2.6, -7, "x");
    EXPECT_STREQ(s.narrowText(), "2.60|-7|x");
    std::string big(5000, 'q');
    s.format("%s", big.c_str());
    EXPECT_EQ(s.length(), 4095);
}

TEST_P(StringTest, CompareModesAndEmptyStrings)
{
    // The wide text is used when it is set, otherwise the narrow one. A count of -1 compares the
    // whole texts and 0 compares nothing, so "abcd" and "abcz" are then equal.
    struct Row {
        const char* a;
        const char16_t* bWide;
        const char* b;
        int32 count;
        int32 mode;
        int sign;
    };
    const Row rows[] = {
        { "abc", nullptr, "ABC", -1, String::kCaseSensitive, 1 },
        { "abc", nullptr, "ABC", -1, String::kCaseInsensitive, 0 },
        { "", nullptr, "a", -1, 0, -1 },
        { "a", nullptr, "", -1, 0, 1 },
        { "", nullptr, "", -1, 0, 0 },
        { "abcd", nullptr, "abcz", 3, 0, 0 },
        { "abcd", nullptr, "abcz", 0, 0, 0 },
        { "abc", u"abd", nullptr, -1, 0, -1 },
        { "ABC", u"abc", nullptr, -1, String::kCaseInsensitive, 0 },
        { "ab", nullptr, "abc", -1, 0, -1 },
    };
    for (const Row& r : rows) {
        String a(r.a);
        ConstString b = r.bWide ? ConstString(r.bWide) : ConstString(r.b);
        int got = a.compare(b, r.count, r.mode);
        // Only the sign of the result is checked, not its size: a result of 5 becomes 1 - 0 = 1.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " count " << r.count << " mode " << r.mode;
    }
    String s("xxabc");
    EXPECT_EQ(s.compareAt(2, ConstString("abc")), 0);
    // Index 5 is the end of "xxabc", so an empty rest is compared with "abc" and sorts before it.
    EXPECT_EQ(s.compareAt(5, ConstString("abc")), -1);
}

TEST_P(StringTest, FindCharWithinBounds)
{
    String s("abcabc");
    EXPECT_EQ(s.findChar(3, u'c'), 5);
    // The last argument bounds the search, so the 'c' at index 5 is out of reach.
    EXPECT_EQ(s.findChar(3, u'c', String::kCaseSensitive, 4), -1);
    EXPECT_EQ(s.findChar(-4, u'a'), 0);
    EXPECT_EQ(s.findChar(0, u'C'), -1);
    EXPECT_EQ(s.findChar(0, u'C', String::kCaseInsensitive), 2);
    EXPECT_EQ(s.findChar(0, u'\u00E9'), -1) << "no single-byte form";
}

TEST_P(StringTest, CopiesAreBoundedByTheDestination)
{
    String s("hello");
    char16_t w[16];
    EXPECT_EQ(s.copyWideTo(w, 16, 1, 10), 4);
    EXPECT_EQ(std::u16string(w), u"ello");
    char n[4];
    // Four bytes hold three characters and the terminator, so "hello" is cut to "hel".
    EXPECT_EQ(s.copyNarrowTo(n, sizeof n, 0, -1), 3) << "never past the buffer";
    EXPECT_STREQ(n, "hel");
    // Starting at the length copies nothing but still terminates the buffer, replacing the earlier
    // "hel".
    EXPECT_EQ(s.copyNarrowTo(n, sizeof n, 5), 0);
    EXPECT_STREQ(n, "");
    EXPECT_EQ(s.copyNarrowTo(n, sizeof n, 3, 1), 1);
    EXPECT_STREQ(n, "l");
    String ws(u"wide");
    EXPECT_EQ(ws.copyNarrowTo(n, sizeof n, 1), 3);
    EXPECT_STREQ(n, "ide");
    EXPECT_TRUE(ws.isWide()) << "copying out converts a temporary, not the string";
}

TEST_P(StringTest, SetCharGrowsWithSpacesAndZeroCuts)
{
    String s("ab");
    // Indexes 2 to 4 are filled with spaces before 'x' lands on 5, so the length becomes 6.
    ASSERT_TRUE(s.setChar(5, u'x'));
    EXPECT_STREQ(s.narrowText(), "ab   x");
    EXPECT_EQ(s.length(), 6);
    ASSERT_TRUE(s.setChar(2, 0));
    EXPECT_EQ(s.length(), 2);
    EXPECT_TRUE(s.setChar(2, 0)) << "the terminator at the end is a no-op";
    EXPECT_FALSE(s.setChar(0, u'\u00E9')) << "needs more than one byte";
    String w(u"ab");
    ASSERT_TRUE(w.setChar(0, u'\u00E9'));
    EXPECT_EQ(wide(w), u"\u00E9b");
}

TEST_P(StringTest, AssignmentsRespectCountAndTermination)
{
    String s;
    s.assignNarrow("abcdef", 3);
    EXPECT_STREQ(s.narrowText(), "abc");
    // Without termination the zero inside the text counts as a character, so all five are kept.
    s.assignNarrow("ab\0cd", 5, false);
    EXPECT_EQ(s.length(), 5);
    s.assignNarrow("zz", -1, false);
    EXPECT_EQ(s.length(), 5) << "a negative count without termination changes nothing";
    s.assignWide(u"wide", 2);
    EXPECT_EQ(wide(s), u"wi");
    // A counted text need not be terminated: nothing past its count is read (ASan shows it).
    const auto wideUnits = std::make_unique<char16[]>(4);
    std::copy_n(u"unit", 4, wideUnits.get());
    s.assignWide(wideUnits.get(), 4);
    EXPECT_EQ(wide(s), u"unit");
    const auto narrowUnits = std::make_unique<char8[]>(3);
    std::copy_n("abc", 3, narrowUnits.get());
    s.assignNarrow(narrowUnits.get(), 3);
    EXPECT_STREQ(s.narrowText(), "abc");
    s.assignWide(u"wide", 2);
    String copy(s);
    EXPECT_EQ(wide(copy), u"wi");
    s.assign(ConstString("narrow"), 3);
    EXPECT_STREQ(s.narrowText(), "nar");
    // The source overlaps the destination, so the text must be copied before the old buffer is
    // changed or freed.
    s.assignNarrow(s.narrowText() + 1); // from inside its own buffer
    EXPECT_STREQ(s.narrowText(), "ar");
    ASSERT_TRUE(s.resize(0, true));
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(s.length(), 0);
}

TEST_P(StringTest, ConstStringViewsOneWidth)
{
    ConstString n("abc");
    EXPECT_EQ(n.length(), 3);
    EXPECT_EQ(n.charAt8(2), 'c');
    // A view does not convert: reading it in the other width gives zero or empty text, unlike
    // String.
    EXPECT_EQ(n.charAt16(2), 0);
    EXPECT_EQ(std::u16string(n.wideText()), u"");
    ConstString w(u"xy");
    EXPECT_TRUE(w.isWide());
    EXPECT_EQ(w.charAt16(1), u'y');
    EXPECT_STREQ(w.narrowText(), "");
    // The cast chooses the narrow constructor, since a bare nullptr would fit the wide one as
    // well.
    ConstString none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.length(), 0);
    EXPECT_STREQ(none.narrowText(), "");
}

TEST_P(StringTest, StreamerWritesTextAndForwardsToTheStream)
{
    qb::test::MemoryStream stream;
    IBStreamer s(&stream, FStreamer::kLittleEndian);
    EXPECT_EQ(s.writeNarrowText("ab", true), 3);
    EXPECT_EQ(s.writeNarrowText("cd", false), 2);
    // The explicit length keeps the text after the embedded zero; without it the expected string
    // would stop at "ab".
    EXPECT_EQ(std::string(stream.bytes.begin(), stream.bytes.end()), std::string("ab\0cd", 5));
    EXPECT_EQ(s.tellPosition(), 5);
    EXPECT_EQ(s.seekTo(1, IBStream::kIBSeekSet), 1);
    char buf[8] = {};
    // Five bytes were written and the position is 1, so four are left of the eight requested.
    EXPECT_EQ(s.readBytes(buf, 8), 4);
    EXPECT_EQ(s.seekTo(-10, IBStream::kIBSeekSet), -1) << "a refused seek reports no position";
    IBStreamer none(nullptr);
    EXPECT_EQ(none.readBytes(buf, 1), 0);
    EXPECT_EQ(none.tellPosition(), 0);
}

// gtest allows only letters, digits and underscores in a parameter name, so "de_DE.UTF-8" needs a
// substitute.
INSTANTIATE_TEST_SUITE_P(Locales, StringTest, ::testing::Values("C", "de_DE.UTF-8"),
    [](const auto& info) { return std::string(info.param[0] == 'C' ? "C" : "CommaDecimal"); });

} // namespace
