/*
 * Checks the code page conversions in both directions, the choice of the default through
 * QB318_CODEPAGE, and the fallbacks for names. Several tests change the environment, which the
 * whole process shares, so they clear the variable again before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "text/CodePage.h"

using namespace qb::text;

namespace {

TEST(CodePage, Cp1252IsTheDefaultAndMapsItsUpperHalf)
{
    unsetenv("QB318_CODEPAGE");
    EXPECT_EQ(defaultCodePage(), "CP1252");
    // 0x80 is the euro sign in CP1252 (not U+0080 as in Latin-1).
    EXPECT_EQ(codePageToUtf16("\x80 5,00 \xE9"), std::u16string(u"\u20AC 5,00 \u00E9"));
    EXPECT_EQ(utf16ToCodePage(u"\u20AC\u00E9"), std::string("\x80\xE9"));
}

TEST(CodePage, EnvironmentChoosesTheCodePage)
{
    setenv("QB318_CODEPAGE", "ISO-8859-1", 1);
    EXPECT_EQ(defaultCodePage(), "ISO-8859-1");
    // The same byte is the euro sign in CP1252, so this shows that the conversion follows the
    // variable.
    EXPECT_EQ(codePageToUtf16("\x80"), std::u16string(u"\u0080"));
    unsetenv("QB318_CODEPAGE");
}

// An unknown name would blank every text: the default serves, and the person is told once.
TEST(CodePage, UnknownEnvironmentCodePageIsNamedAndTheDefaultServes)
{
    setenv("QB318_CODEPAGE", "NOPE-318", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(defaultCodePage(), "CP1252");
    EXPECT_EQ(codePageToUtf16("\x80 \xE9"), std::u16string(u"\u20AC \u00E9"));
    EXPECT_EQ(utf16ToCodePage(u"\u00E9"), std::string("\xE9"));
    const std::string said = testing::internal::GetCapturedStderr();
    // The whole output is compared, so a second warning from the later conversions would fail the
    // test.
    EXPECT_EQ(said, "QB318_CODEPAGE: unknown code page \"NOPE-318\"; texts use CP1252\n");
    unsetenv("QB318_CODEPAGE");
}

TEST(CodePage, InvalidBytesFailWhileUnmappableCharactersFollowThePolicy)
{
    // 0x81 has no character in CP1252.
    EXPECT_FALSE(codePageToUtf16("ab\x81", "CP1252").has_value());
    EXPECT_FALSE(codePageToUtf16("x", "NO-SUCH-CODEPAGE").has_value());
    // U+1F3B5 is two UTF-16 units but must give a single '?'.
    EXPECT_EQ(utf16ToCodePage(u"a\u3042b\U0001F3B5", "CP1252"), std::string("a?b?"));
    EXPECT_EQ(utf16ToCodePage(u"a\u3042", "CP1252", '_'), std::string("a_"));
    // A replacement of 0 means none: the first character that cannot be mapped fails the
    // conversion.
    EXPECT_FALSE(utf16ToCodePage(u"a\u3042", "CP1252", 0).has_value());
}

TEST(CodePage, EmbeddedZerosAndLongTextsRoundTrip)
{
    // Far longer than the converter's 512-byte buffer, so the conversion takes several rounds. The
    // zeros show that lengths are used and not terminators.
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>("ab\0\xE9"[i % 4]);
    const auto wide = codePageToUtf16(bytes);
    ASSERT_TRUE(wide.has_value());
    // Each of these CP1252 bytes is exactly one UTF-16 unit.
    EXPECT_EQ(wide->size(), bytes.size());
    EXPECT_EQ(utf16ToCodePage(*wide), bytes);
}

TEST(CodePage, EightBitNamesBecomeUtf8)
{
    struct Row {
        const char* bytes;
        const char* codePage;
        const char* utf8;
    };
    // The rows cover the three readings in turn: valid UTF-8, the given code page, and byte values
    // as code points when the code page is unknown or lacks a byte. In the CP932 row eight bytes
    // make four kana of three UTF-8 bytes each.
    const Row rows[] = {
        { "Warm Vocal", "CP1252", "Warm Vocal" },
        { "\xC3\xA9t\xC3\xA9", "CP932", "\xC3\xA9t\xC3\xA9" }, // UTF-8 already: kept as it is
        { "\x83\x7B\x81\x5B\x83\x4A\x83\x8B", "CP932", "\xE3\x83\x9C\xE3\x83\xBC\xE3\x82\xAB\xE3\x83\xAB" },
        { "Bad\xFF", "CP1252", "Bad\xC3\xBF" },
        { "ab\x81", "CP1252", "ab\xC2\x81" }, // a byte the code page lacks stands for itself
        { "x\xE9", "NO-SUCH-CODEPAGE", "x\xC3\xA9" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(eightBitNameToUtf8(r.bytes, r.codePage), r.utf8) << r.bytes << " in " << r.codePage;
}

} // namespace
