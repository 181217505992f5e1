/*
 * Checks the lenient and strict conversions between UTF-8 and UTF-16, the file-name conversion
 * that keeps undecodable bytes, and the bounded helpers for UTF-16 text. Two tables feed
 * parameterized tests, so each row runs and is reported as a test of its own. Rows that strict
 * decoding accepts are also used to compare the decoders with each other or to convert back.
 */
#include <gtest/gtest.h>

#include "text/U16.h"
#include "text/Utf.h"

using namespace qb::text;

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16; // expected lenient result
    bool valid;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Utf8Case; a failure then shows the row's name.
void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

// In these malformed rows the lenient result has one U+FFFD for each bad byte: F4 90 80 80 gives
// four. embeddedZero passes its length, since a bare literal would end at the zero.
const Utf8Case kUtf8Cases[] = {
    { "ascii", "MemAPI", u"MemAPI", true },
    { "twoByte", "gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF", true },
    { "threeByte", "\xE2\x88\x9E", u"\u221E", true },
    { "supplementary", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", true },
    { "embeddedZero", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true },
    { "overlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD", false },
    { "encodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false },
    { "aboveMax", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false },
    { "truncated", "ab\xE2\x88", u"ab\uFFFD\uFFFD", false },
    { "strayContinuation", "\x80x", u"\uFFFDx", false },
};

class Utf8Conversion : public testing::TestWithParam<Utf8Case> { };

TEST_P(Utf8Conversion, DecodesStrictlyAndLeniently)
{
    const auto& c = GetParam();
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    const auto strict = utf8ToUtf16Strict(c.utf8);
    // Must be an ASSERT: on a mismatch the test stops before *strict could read an empty optional.
    ASSERT_EQ(strict.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(*strict, c.utf16);
        EXPECT_EQ(utf16ToUtf8Strict(*strict), c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Conversion, testing::ValuesIn(kUtf8Cases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, UnpairedSurrogatesAreRefusedOrReplaced)
{
    const std::u16string loneHigh = u"a\xD800z";
    const std::u16string loneLow = u"\xDC00";
    const std::u16string reversed = u"\xDC00\xD800";
    for (const auto& s : { loneHigh, loneLow, reversed })
        EXPECT_FALSE(utf16ToUtf8Strict(s).has_value());
    EXPECT_EQ(utf16ToUtf8(loneHigh), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf16ToUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A file's name as the system keeps it comes back byte for byte, whatever the bytes; one of
// UTF-8 reads as UTF-8.
struct FileNameCase {
    const char* name;
    std::string bytes;
    std::u16string utf16;
};
void PrintTo(const FileNameCase& c, std::ostream* os)
{
    *os << c.name;
}

// A byte that is no part of valid UTF-8 becomes the unit 0xDC00 plus the byte, so E9 becomes DCE9.
// ED B3 A9 would decode to DCE9 itself, so its three bytes are escaped one by one; otherwise it
// would come back as the single byte E9.
const FileNameCase kFileNameCases[] = {
    { "utf8", "Caf\xC3\xA9.vstpreset", u"Caf\u00E9.vstpreset" },
    { "latin1", "Caf\xE9.vstpreset", u"Caf\xDCE9.vstpreset" },
    { "strayBytes", "a\xFF\xFE b", u"a\xDCFF\xDCFE b" },
    { "truncatedSequence", "ab\xE2\x88", u"ab\xDCE2\xDC88" },
    { "encodedSurrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9" },
    // Its second unit lies where escaped bytes do; the pair is one character all the same.
    { "pairEndingInTheEscapes", "\xF0\x90\x82\x80", u"\xD800\xDC80" },
    { "escapeNextToAPair", "\xE9\xF0\x9F\x8E\xB5\xE9", u"\xDCE9\U0001F3B5\xDCE9" },
};

class FileNameConversion : public testing::TestWithParam<FileNameCase> { };

TEST_P(FileNameConversion, KeepsEveryByte)
{
    const auto& c = GetParam();
    EXPECT_EQ(fileNameToUtf16(c.bytes), c.utf16);
    EXPECT_EQ(fileNameToBytes(fileNameToUtf16(c.bytes)), c.bytes);
    if (const auto strict = utf8ToUtf16Strict(c.bytes)) {
        EXPECT_EQ(*strict, c.utf16);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNameConversion, testing::ValuesIn(kFileNameCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameConversion, OtherUnpairedSurrogatesBecomeTheReplacementCharacter)
{
    // DC7F lies just below DC80, the lowest escape, so it stands for no byte.
    EXPECT_EQ(fileNameToBytes(u"a\xD800z\xDC7F"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST(U16, LengthAndCompareTreatNullAsEmpty)
{
    EXPECT_EQ(u16Length(nullptr), 0u);
    EXPECT_EQ(u16Length(u"Both"), 4u);
    EXPECT_EQ(u16Compare(nullptr, u""), 0);
    EXPECT_LT(u16Compare(u"ab", u"abc"), 0);
    EXPECT_GT(u16Compare(u"\xFF00", u"a"), 0); // by code unit, unsigned
    EXPECT_EQ(u16CompareNoCase(u"InprocServer32", u"INPROCSERVER32"), 0);
    EXPECT_NE(u16CompareNoCase(u"\u00E9", u"\u00C9"), 0); // ASCII-only folding
}

TEST(U16, BoundedCopyAlwaysTerminatesAndKeepsPairsWhole)
{
    char16_t buf[4];
    EXPECT_EQ(u16Copy(buf, 4, u"abcdef"), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(u16Copy(buf, 4, nullptr), 0u);
    EXPECT_EQ(buf[0], 0);
    // "ab" + a pair: the pair would need slots 2 and 3, but slot 3 is the terminator.
    EXPECT_EQ(u16Copy(buf, 4, u"ab\U0001F3B5"), 2u);
    EXPECT_EQ(std::u16string(buf), u"ab");
    EXPECT_EQ(u16Copy(buf, 0, u"x"), 0u);
}

} // namespace
