// The complete string class: searches, comparisons and text conversions of views, under the
// C locale and under a comma-decimal one.

#include <gtest/gtest.h>

#include <functional>

#include "StringTestSupport.h"
#include "testsupport/ScopedEnv.h"

namespace {

using namespace Kolvarden;

// One query and its answer. The int64 result takes indices, truth values, hashes and character
// codes alike, so one table covers them all.
struct QueryRow {
    const char* name;
    std::function<int64()> run;
    int64 expected;
};

class StringQueryTest : public qb::test::StringRows<QueryRow> { };

TEST_P(StringQueryTest, Answers)
{
    EXPECT_EQ(row().run(), row().expected);
}

constexpr auto kNoCase = ConstString::kCaseInsensitive;

// Indices count from 0, and -1 means not found. In "abcabc", a search for 'c' from 3 to 4 sees
// only 'a' and 'b', so the 'c' at 5 is missed. A length of 2 cuts "dexx" to "de", which "abcdef"
// holds at 3. An empty text is neither found nor accepted as a prefix. The hash multiplies by 64
// and adds the next character: "ab" gives 97 * 64 + 98 = 6306, and modulo 1000 that is 306.
const QueryRow kQueryRows[] = {
    { "FindFirstFromStart", [] { return ConstString("abcabc").findFirst(u'c', 3); }, 5 },
    { "FindFirstNegativeStartIsZero", [] { return ConstString("abcabc").findFirst(u'a', -7); }, 0 },
    { "FindFirstEndIsInclusive",
        [] { return ConstString("abcabc").findFirst(u'c', 3, ConstString::kCaseSensitive, 4); }, -1 },
    { "FindFirstNoCase", [] { return ConstString(u"xyZ").findFirst(u'z', 0, kNoCase); }, 2 },
    { "FindFirstInEightBitThroughTheCodePage", [] { return ConstString("caf\xE9").findFirst(u'\u00E9'); },
        3 },
    { "FindFirstCharacterTheCodePageLacks", [] { return ConstString("abc").findFirst(u'\u0100'); }, -1 },
    { "FindLastFromTheEnd", [] { return ConstString("abcabc").findLast(u'b'); }, 4 },
    { "FindLastAtOrBeforeStart", [] { return ConstString(u"abcabc").findLast(u'b', 3); }, 1 },
    { "FindLastPastTheEnd", [] { return ConstString("abcabc").findLast(u'a', 99); }, 3 },
    { "CountOccurrences", [] { return ConstString("a,b,,c").countOccurrences(u',', 0); }, 3 },
    { "FindString", [] { return ConstString("one two two").findString(ConstString("two"), 5); }, 8 },
    { "FindStringPartOfTheOther", [] { return ConstString("abcdef").findString(ConstString("dexx"), 0, 2); },
        3 },
    { "FindStringBeforeEnd",
        [] {
            // "ef" starts at 4, but its last character is at 5, beyond the end index 4, so no
            // match is reported. The -1 before the mode sets no limit on the length of the
            // searched text.
            return ConstString("abcdef").findString(ConstString("ef"), 0, -1, ConstString::kCaseSensitive, 4);
        },
        -1 },
    { "FindStringMixedWidths",
        [] { return ConstString(u"Caf\u00E9 Bar").findString(ConstString("\xE9 b"), 0, -1, kNoCase); }, 3 },
    { "FindEmptyString", [] { return ConstString("abc").findString(ConstString("")); }, -1 },
    { "Contains", [] { return int64(ConstString("Hardware Setup").contains(ConstString("SETUP"), kNoCase)); },
        1 },
    { "StartsWith", [] { return int64(ConstString("hardware0").startsWith(ConstString(u"hardware"))); }, 1 },
    { "StartsWithLongerOther", [] { return int64(ConstString("hard").startsWith(ConstString("hardware"))); },
        0 },
    { "StartsWithEmpty", [] { return int64(ConstString("hard").startsWith(ConstString(""))); }, 0 },
    { "EndsWithNoCase", [] { return int64(ConstString("qb318.KRF").endsWith(ConstString(".krf"), kNoCase)); },
        1 },
    { "FirstDifferent", [] { return ConstString("abcd").getFirstDifferent(ConstString("abXd")); }, 2 },
    { "FirstDifferentPrefix", [] { return ConstString("ab").getFirstDifferent(ConstString(u"abc")); }, 2 },
    { "CompareAtPart", [] { return ConstString("xxabc").compareAt(2, ConstString("ABC"), -1, kNoCase); }, 0 },
    { "CompareCount", [] { return int64(ConstString("abcX").compare(ConstString("abcY"), 3) == 0); }, 1 },
    { "CompareEmptyFirst", [] { return int64(ConstString("").compare(ConstString("a"))); }, -1 },
    { "TrailingNumberIndex", [] { return ConstString("Track 12").getTrailingNumberIndex(); }, 6 },
    { "TrailingNumberIndexExactWidth", [] { return ConstString("Track 12").getTrailingNumberIndex(3); }, -1 },
    { "TrailingNumberIndexNone", [] { return ConstString("Track").getTrailingNumberIndex(); }, -1 },
    { "TrailingNumber", [] { return ConstString(u"Take-0042").getTrailingNumber(-1); }, 42 },
    { "TrailingNumberFallback", [] { return ConstString("Take").getTrailingNumber(-1); }, -1 },
    { "IsDigit", [] { return int64(ConstString("a1").isDigit(1)); }, 1 },
    { "IsDigitOutOfRange", [] { return int64(ConstString("a1").isDigit(2)); }, 0 },
    { "IsAscii", [] { return int64(ConstString(u"abc\u007F").isAsciiString()); }, 1 },
    { "IsNotAscii", [] { return int64(ConstString("ab\xE9").isAsciiString()); }, 0 },
    { "NormalizedComposed", [] { return int64(ConstString(u"\u00E9t\u00E9").isNormalized()); }, 1 },
    { "NotNormalizedDecomposed", [] { return int64(ConstString(u"e\u0301").isNormalized()); }, 0 },
    { "EightBitIsNeverNormalized", [] { return int64(ConstString("abc").isNormalized()); }, 0 },
    { "HashEightBit", [] { return int64(ConstString::hash("ab", 1000)); }, (97 * 64 + 98) % 1000 },
    { "HashWideLargeTable", [] { return int64(ConstString::hash(u"\uFFFF\uFFFF\uFFFF", 0xFFFFFFFFu)); },
        int64(((0xFFFFull * 64 + 0xFFFF) * 64 + 0xFFFF) % 0xFFFFFFFFull) },
    { "HashOfNothing", [] { return int64(ConstString::hash(static_cast<const char8*>(nullptr), 7)); }, 0 },
    { "ViewFromOffset", [] { return ConstString(ConstString("abcdef"), 2).findFirst(u'c'); }, 0 },
    { "ViewPastTheEndIsEmpty", [] { return int64(ConstString(ConstString("ab"), 5).length()); }, 0 },
    { "CharWhiteSpace",
        [] {
            // Both halves must hold for the answer 1: the narrow no-break space counts as white
            // space, and the tab does not.
            return int64(ConstString::isCharWhiteSpace(u'\u202F') && !ConstString::isCharWhiteSpace(u'\t'));
        },
        1 },
    { "CharClassesEightBitAreAscii", [] { return int64(ConstString::isCharAlpha('\xE9')); }, 0 },
    { "CharClassesWideAreUnicode", [] { return int64(ConstString::isCharAlpha(u'\u00E9')); }, 1 },
    { "UpperOfEightBitThroughTheCodePage", [] { return int64(uint8(ConstString::toUpper('\xE9'))); }, 0xC9 },
    { "UpperWithoutASingleCharacterStays", [] { return int64(ConstString::toUpper(u'\u00DF')); }, 0xDF },
};
INSTANTIATE_TEST_SUITE_P(Rows, StringQueryTest, QB_LOCALE_ROWS(kQueryRows), LocaleRowName());

// Two texts and the sign that comparing a with b must give: -1 when a sorts first, 0 when they
// rank equal, 1 when b sorts first.
struct NaturalRow {
    const char* name;
    const char* a;
    const char* b;
    bool caseSensitive;
    int expected;
};

class NaturalCompareTest : public qb::test::StringRows<NaturalRow> { };

TEST_P(NaturalCompareTest, OrdersBothWidthsAlike)
{
    // Reduces a result to -1, 0 or 1, because the rows fix only its sign and not its size.
    auto sign = [](int32 r) { return r < 0 ? -1 : r > 0 ? 1 : 0; };
    EXPECT_EQ(sign(ConstString::naturalCompare(row().a, row().b, row().caseSensitive)), row().expected);
    // Swapping the texts must flip the sign, which a sort relies on; rows that expect 0 must give
    // 0 both ways.
    EXPECT_EQ(sign(ConstString::naturalCompare(row().b, row().a, row().caseSensitive)), -row().expected);
    // Named strings keep the buffers alive while naturalCompare reads the pointers that wideText()
    // returns.
    String wa(row().a), wb(row().b);
    EXPECT_EQ(
        sign(ConstString::naturalCompare(wa.wideText(), wb.wideText(), row().caseSensitive)), row().expected);
}

// Digit runs compare by value: 2 comes before 10, although '1' is below '2' as a character. When
// the values are equal, as in "a01" and "a1", the run with more zeros sorts later. The run of 30
// digits is more than a 64-bit integer can hold and must still rank above 99. With the case flag,
// 'A' (65) comes before 'a' (97).
const NaturalRow kNaturalRows[] = {
    { "NumbersByValue", "file2", "file10", false, -1 },
    { "LeadingZerosSortLater", "a01", "a1", false, 1 },
    { "CaseIgnoredWithoutTheFlag", "ABC", "abc", false, 0 },
    { "CaseCountsWithTheFlag", "ABC", "abc", true, -1 },
    { "ShorterFirst", "file", "file1", false, -1 },
    { "LongRunsBeyond64Bits", "x123456789012345678901234567890", "x99", false, 1 },
    { "EqualRunsThenText", "v10b", "v10a", false, 1 },
    { "ZerosOnly", "0", "00", false, -1 },
};
INSTANTIATE_TEST_SUITE_P(Rows, NaturalCompareTest, QB_LOCALE_ROWS(kNaturalRows), LocaleRowName());

TEST(NaturalCompareTest, AMissingTextSortsFirst)
{
    // Null sorts before the empty text, and two nulls are equal. In the last call only the casts
    // tell which character width is meant.
    EXPECT_LT(ConstString::naturalCompare(static_cast<const char8*>(nullptr), ""), 0);
    EXPECT_GT(ConstString::naturalCompare(u"", static_cast<const char16*>(nullptr)), 0);
    EXPECT_EQ(
        ConstString::naturalCompare(static_cast<const char16*>(nullptr), static_cast<const char16*>(nullptr)),
        0);
}

// codePage is the value given to the environment variable, while toWideCodePage is the argument of
// the conversion, where 0 selects the system code page. The wide text is compared only when ok is
// true, so failing rows leave it empty.
struct ConversionRow {
    const char* name;
    const char* codePage; // $QB318_CODEPAGE
    const char* text;
    uint32 toWideCodePage;
    bool ok;
    std::u16string wide;
};

class CodePageTest : public qb::test::StringRows<ConversionRow> { };

TEST_P(CodePageTest, EightBitToUtf16)
{
    // The fixture's SetUp has already installed the code pages when the variable is set, so the
    // row with a configured page passes only if the setting still takes effect after the
    // installation.
    qb::test::ScopedEnv env;
    env.set("QB318_CODEPAGE", row().codePage);
    // The string is built from the row's bytes unchanged; toWideString then converts it in place,
    // which is why the checks below look at s itself.
    String s(row().text);
    EXPECT_EQ(s.toWideString(row().toWideCodePage), row().ok);
    if (row().ok) {
        EXPECT_TRUE(s.isWide());
        EXPECT_EQ(std::u16string(s.wideText()), row().wide);
    } else {
        EXPECT_FALSE(s.isWide()) << "a refused conversion leaves the string as it was";
        EXPECT_STREQ(s.narrowText(), row().text);
    }
}

// The same byte depends on the page: A4 is the euro sign in ISO-8859-15 but the currency sign in
// Windows-1252, where the euro is 80. Byte 81 has no character in Windows-1252, so the whole
// conversion fails. C3 A9 is one character in UTF-8, whereas E9 alone opens a three-byte sequence
// that never continues, so it is refused.
const ConversionRow kConversionRows[] = {
    { "SystemCodePageIsCp1252", "", "caf\xE9 \x80", 0, true, u"caf\u00E9 \u20AC" },
    { "UndefinedByteFails", "", "a\x81z", 0, false, u"" },
    { "ConfiguredCodePage", "ISO-8859-15", "\xA4", 0, true, u"\u20AC" },
    { "Utf8ByNumber", "", "caf\xC3\xA9", kUtf8CodePage, true, u"caf\u00E9" },
    { "BadUtf8Fails", "", "caf\xE9", kUtf8CodePage, false, u"" },
    { "OtherCodePageByNumber", "", "\xE9", 1251, true, u"\u0439" },
    { "UnknownCodePageFails", "", "abc", 99999, false, u"" },
};
INSTANTIATE_TEST_SUITE_P(Rows, CodePageTest, QB_LOCALE_ROWS(kConversionRows), LocaleRowName());

TEST(CodePageTest, Utf16ToEightBitReplacesWhatTheCodePageLacks)
{
    qb::extension::installSystemCodePage();
    // The code page has the first character as E9 but lacks U+0100, which becomes '?'. This
    // direction still reports success although a character was lost, unlike toWideString, which
    // refuses an undefined byte.
    String s(u"\u00E9\u0100x");
    EXPECT_TRUE(s.toMultiByte());
    EXPECT_STREQ(s.narrowText(), "\xE9?x");
    String u(u"\u0100");
    // UTF-8 can hold U+0100, so nothing is replaced: it becomes the two bytes C4 80.
    EXPECT_TRUE(u.toMultiByte(kUtf8CodePage));
    EXPECT_STREQ(u.narrowText(), "\xC4\x80");
    // An 8-bit text to another code page goes through UTF-16.
    String n("\xE9");
    // The byte E9 is first read in the system code page as U+00E9 and then written as C3 A9, so
    // the text grows from one byte to two.
    EXPECT_TRUE(n.toMultiByte(kUtf8CodePage));
    EXPECT_STREQ(n.narrowText(), "\xC3\xA9");

    // A Pascal string keeps its length in the first byte, so 256 bytes cover the longest one, 255
    // characters and the length.
    uint8 pascal[256];
    ConstString(u"\u00E9t\u00E9").toPascalString(pascal);
    EXPECT_EQ(pascal[0], 3);
    // Takes the three bytes after the length by count, so the check needs no terminator behind
    // them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), 3), "\xE9t\xE9");
    char16 buffer[4];
    EXPECT_EQ(ConstString("caf\xE9s").copyTo16(buffer, 4, 1), 3);
    EXPECT_EQ(std::u16string(buffer), u"af\u00E9");
    String part;
    // Takes 3 characters from index 2, so 'c', 'd' and 'e'; the part keeps the width of its
    // source.
    ConstString(u"abcdef").extract(part, 2, 3);
    EXPECT_EQ(qb::test::shown(part), "16:cde");
}

} // namespace
