#include <gtest/gtest.h>

#include <clocale>

#include "text/Ascii.h"

using namespace qb::text;

TEST(Ascii, MapsOnlyAsciiLettersWhateverTheLocale)
{
    // In a Turkish locale toupper('i') is not 'I'; ASCII mapping must not care.
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(asciiUpper("inprocserver32-\xC3\xA9"), "INPROCSERVER32-\xC3\xA9");
    EXPECT_EQ(asciiLower(u"ThreadingModel \u00C9\u0130"), u"threadingmodel \u00C9\u0130");
    EXPECT_TRUE(asciiEqualsNoCase(u"CLSID", u"clsid"));
    EXPECT_FALSE(asciiEqualsNoCase(u"\u00E9", u"\u00C9"));
    EXPECT_FALSE(asciiEqualsNoCase("ab", "abc"));
    EXPECT_EQ(asciiLower('@'), '@');
    EXPECT_EQ(asciiUpper('['), '[');
    std::setlocale(LC_ALL, "C");
}
