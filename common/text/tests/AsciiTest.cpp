/*
 * Checks that the ASCII case functions change and match only A to Z and a to z, even under a
 * locale with other case rules.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cwctype>

#include "text/Ascii.h"

using namespace qb::text;

TEST(Ascii, MapsOnlyAsciiLettersWhateverTheLocale)
{
    // In a Turkish locale the upper case of 'i' is not 'I'; ASCII mapping must not care.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr)
        << "tr_TR.UTF-8 is not available; scripts/setup-deps makes it";
    // These two lines prove that the locale really maps 'i' differently; without that the checks
    // below would show nothing.
    EXPECT_EQ(std::towupper(L'i'), wint_t(0x130)) << "not a Turkish case mapping";
    EXPECT_NE(std::toupper('i'), 'I');
    EXPECT_EQ(asciiUpper("inprocserver32-\xC3\xA9"), "INPROCSERVER32-\xC3\xA9");
    EXPECT_EQ(asciiLower(u"ThreadingModel \u00C9\u0130"), u"threadingmodel \u00C9\u0130");
    EXPECT_TRUE(asciiEqualsNoCase(u"CLSID", u"clsid"));
    EXPECT_TRUE(asciiEqualsNoCase("InprocServer32", "INPROCSERVER32"));
    EXPECT_FALSE(asciiEqualsNoCase(u"\u00E9", u"\u00C9"));
    EXPECT_FALSE(asciiEqualsNoCase("ab", "abc"));
    // '@' and '[' are the neighbours of 'A' and 'Z', so a range one too wide would show here.
    EXPECT_EQ(asciiLower('@'), '@');
    EXPECT_EQ(asciiUpper('['), '[');
    EXPECT_EQ(asciiUpper('i'), 'I');
    EXPECT_EQ(asciiLower('I'), 'i');
    // The locale belongs to the whole process and would carry over into later tests.
    std::setlocale(LC_ALL, "C");
}
