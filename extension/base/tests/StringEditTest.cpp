// The complete string class: edits, width rules and the worked examples of formatting, each
// row under the C locale and under a comma-decimal one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "StringTestSupport.h"

namespace {

using namespace Kolvarden;
using qb::test::shown;

String wide(const char16* text)
{
    return String(text);
}

// run builds its string when it is called, so the work happens inside the test and not while the
// table is initialised.
struct EditRow {
    const char* name;
    std::function<String()> run;
    const char* expected; // shown(): width and UTF-8 text
};

class StringEditTest : public qb::test::StringRows<EditRow> { };

TEST_P(StringEditTest, Produces)
{
    // The expected text starts with "8:" or "16:", so a right text in the wrong width fails too.
    EXPECT_EQ(shown(row().run()), row().expected);
}

const EditRow kEditRows[] = {
    // Appending takes the width of an empty string and otherwise keeps the string's own.
    { "AppendToEmptyWideTakesEightBit", [] { return String().append("abc"); }, "8:abc" },
    { "AppendEightBitToWide", [] { return wide(u"x").append("abc"); }, "16:xabc" },
    { "AppendWideToEightBitWidens", [] { return String("x").append(u"\u00E9t\u00E9"); },
        "16:x\u00E9t\u00E9" },
    { "AppendCountAndRepeat", [] { return String("ab").append("cdef", 2).append('!', 3); }, "8:abcd!!!" },
    { "AppendOwnText",
        [] {
            // The source is the very buffer that has to grow, so its text must survive the growth.
            String s("ab");
            return s.append(s);
        },
        "8:abab" },
    { "InsertAtIndex", [] { return String("abef").insertAt(2, "cd"); }, "8:abcdef" },
    { "InsertPastTheEndChangesNothing", [] { return String("ab").insertAt(3, "x"); }, "8:ab" },
    { "ReplaceGrows", [] { return wide(u"a-b").replace(1, 1, ConstString(" and ")); }, "16:a and b" },
    { "ReplaceToTheEnd", [] { return String("abcdef").replace(2, -1, ConstString("X")); }, "8:abX" },
    { "ReplaceAllGoesOnAfterTheReplacement",
        [] {
            // Searching the inserted text again would find a new "a" each time and never finish.
            String s("aaa");
            s.replaceAll(ConstString("a"), ConstString("aa"));
            return s;
        },
        "8:aaaaaa" },
    { "ReplaceFirstOnly",
        [] {
            String s("a.b.c");
            // The last argument ends the search after the first match, so the second point stays.
            s.replaceAll(ConstString("."), ConstString("::"), false);
            return s;
        },
        "8:a::b.c" },
    { "RemoveAllCaseInsensitive",
        [] {
            // Both "Ab" and "ab" go, and the letters around them close up to "xyz".
            String s("xAbyabz");
            s.removeAll(ConstString("ab"), ConstString::kCaseInsensitive);
            return s;
        },
        "8:xyz" },
    { "RemoveTooManyToTheEnd", [] { return String("abcdef").remove(4, 99); }, "8:abcd" },
    { "RemoveEverythingKeepsTheWidth", [] { return wide(u"abc").remove(); }, "16:" },
    // Trimming and character removal by group or set.
    { "TrimGroupLettersAndDigits",
        [] {
            // The group names the characters to take away, and only from the two ends.
            String s("--ab12!!");
            s.trim(String::kNotAlphaNum);
            return s;
        },
        "8:ab12" },
    { "TrimBlanks",
        [] {
            // The blank between the letters is not at an end and stays.
            String s("  a b  ");
            s.trim(String::kSpace);
            return s;
        },
        "8:a b" },
    { "TrimLettersOnlyWide",
        [] {
            // Letters beyond ASCII have to count as letters, or the trimming would go on into the
            // word. The escape takes exactly four digits, so the closing 12 is separate text.
            String s(u"12\u00C9t\u00E912");
            s.trim(String::kNotAlpha);
            return s;
        },
        "16:\u00C9t\u00E9" },
    { "RemoveCharsBySet",
        [] {
            String s("a,b;c");
            s.removeChars(",;");
            return s;
        },
        "8:abc" },
    { "RemoveCharsWideSetFromEightBit",
        [] {
            String s("caf\xE9!");
            // Set and text differ in width: byte 0xE9 of the text has to match U+00E9 of the set.
            s.removeChars(u"\u00E9!");
            return s;
        },
        "8:caf" },
    { "ReplaceCharsWithABlank",
        [] {
            String s("a_b_c");
            // A replacement of 0 stands for a blank here, unlike in setChar, where it cuts the
            // text.
            s.replaceChars("_", 0);
            return s;
        },
        "8:a b c" },
    // setChar pads with blanks, converts to the string's width and cuts on 0.
    { "SetChar8PadsWithBlanks",
        [] {
            String s("ab");
            // Index 5 lies past the two characters, so positions 2 to 4 are filled with blanks and
            // the length becomes 6.
            s.setChar8(5, 'x');
            return s;
        },
        "8:ab   x" },
    { "SetChar8IntoWideConverts",
        [] {
            String s(u"ab");
            // The byte is converted on its way into the wide string and arrives as U+00E9.
            s.setChar8(0, '\xE9');
            return s;
        },
        "16:\u00E9b" },
    // The system code page leaves 0x81 undefined; an 8-bit text takes it as it is.
    { "SetChar8KeepsAnyByteInEightBit",
        [] {
            String s("ab");
            // The first call overwrites a character; the second writes past the end and pads
            // position 2. The bytes are compared directly and only the verdict is returned, since
            // undefined bytes have no UTF-8 form to show.
            const bool set = s.setChar8(1, '\x81') && s.setChar8(3, '\x8D');
            return String(set && std::string(s.narrowText()) == "a\x81 \x8D" ? "kept" : "refused");
        },
        "8:kept" },
    { "SetChar16CutsOnZero",
        [] {
            String s(u"abcd");
            s.setChar16(2, 0);
            return s;
        },
        "16:ab" },
    // Case: ASCII directly, the rest through the character case mapping.
    { "ToUpperWholeText", [] { return String("caf\xE9").toUpper(); }, "8:CAF\u00C9" },
    { "ToLowerOneCharacter", [] { return wide(u"\u00C9COLE").toLower(0); }, "16:\u00E9COLE" },
    { "NormalizeComposes",
        [] {
            // Each e is followed by the combining acute accent U+0301; both pairs must merge into
            // the single character U+00E9.
            String s(u"e\u0301t\u0065\u0301");
            s.normalize();
            return s;
        },
        "16:\u00E9t\u00E9" },
    { "FillWide", [] { return String().fill(u'-', 3); }, "16:---" },
    { "FromPascalString",
        [] {
            // The first byte is the length, so the 'd' after three characters must not be read.
            const uint8 text[] = { 3, 'a', 'b', 'c', 'd' };
            return String().fromPascalString(text);
        },
        "8:abc" },
    // Formatting, in the C locale whatever the process uses.
    { "PrintFloatOneDigitKept", [] { return String("").printFloat(2.5); }, "8:2.5" },
    { "PrintFloatWholeNumber", [] { return String("").printFloat(3.0); }, "8:3.0" },
    { "PrintFloatTenth", [] { return String().printFloat(0.1); }, "16:0.1" },
    { "PrintFloatHundred", [] { return String().printFloat(100.0); }, "16:100.0" },
    { "PrintFloatNegativeSmall", [] { return String("").printFloat(-0.0000004); }, "8:-0.0" },
    { "PrintInt64KeepsTheWidth", [] { return String(u"x").printInt64(-9223372036854775807LL - 1); },
        "16:-9223372036854775808" },
    { "PrintfEightBit", [] { return String(u"").printf("%s %d-%d %.2f", "Kolvarden QB318", 1, 2, 2.6); },
        "8:Kolvarden QB318 1-2 2.60" },
    { "PrintfWide",
        [] {
            // Mixes a UTF-16 and an 8-bit argument in one format. 7.25 lies exactly between two
            // results and rounds to the even digit, hence 7.2.
            return String("").printf(
                u"%ls|%-4s|%5.1f|%03d|%x|%c%%", u"\u00E9t\u00E9", "ab", 7.25, 7, 255, 'z');
        },
        "16:\u00E9t\u00E9|ab  |  7.2|007|ff|z%" },
    { "PrintfWideCutAt4096",
        [] {
            String s;
            s.printf(u"%5000d", 1);
            // Returns the length as text, so that the row does not have to spell out 4096
            // characters.
            return String("").printInt64(s.length());
        },
        "8:4096" },
    { "FromVariantInteger",
        [] {
            FVariant v;
            v.type = FVariant::kInteger;
            // An empty String() is wide, and the number is written in that width.
            v.intValue = 42;
            return String().fromVariant(v);
        },
        "16:42" },
    { "FromVariantFloat",
        [] {
            FVariant v;
            v.type = FVariant::kFloat;
            v.floatValue = 1.25;
            return String("").fromVariant(v);
        },
        "8:1.25" },
};
// Every row runs once for each locale, which would expose a decimal comma in the formatted
// numbers.
INSTANTIATE_TEST_SUITE_P(Rows, StringEditTest, QB_LOCALE_ROWS(kEditRows), LocaleRowName());

// The arguments of one call with its return value; expected has no width prefix, because the test
// runs each row in both widths.
struct IncrementRow {
    const char* name;
    const char* text;
    uint32 width;
    char16 separator;
    uint32 minimum;
    bool formatOnly;
    bool ok;
    const char* expected;
};

class IncrementTrailingNumberTest : public qb::test::StringRows<IncrementRow> { };

TEST_P(IncrementTrailingNumberTest, Produces)
{
    // The wide pass starts from the same 8-bit text and converts it, so both passes must differ in
    // the prefix alone.
    for (bool makeWide : { false, true }) {
        String s(row().text);
        if (makeWide)
            s.toWideString();
        EXPECT_EQ(s.incrementTrailingNumber(row().width, row().separator, row().minimum, row().formatOnly),
            row().ok);
        EXPECT_EQ(shown(s), std::string(makeWide ? "16:" : "8:") + row().expected) << "wide " << makeWide;
    }
}

// In "Take7" the character before the digit is an 'e', so only the digit is cut and "-08" is
// appended. In "Take 2" the number becomes 3 and is then raised to the minimum of 10. The refused
// row must leave its text as it was.
const IncrementRow kIncrementRows[] = {
    { "NineBecomesTen", "Track 9", 2, u' ', 1, false, true, "Track 10" },
    { "NoNumberStartsAtOne", "Track", 2, u' ', 1, false, true, "Track 01" },
    { "SeparatorKept", "Take-07", 2, u'-', 1, false, true, "Take-08" },
    { "NoSeparatorBeforeAnEmptyText", "7", 3, u'-', 1, false, true, "008" },
    { "SeparatorNotBeforeTheDigitsStays", "Take7", 2, u'-', 1, false, true, "Take-08" },
    { "MinimumRaisesTheNumber", "Take 2", 1, u' ', 10, false, true, "Take 10" },
    { "FormatOnlyKeepsTheNumber", "Take 7", 3, u' ', 1, true, true, "Take 007" },
    { "NoSeparator", "Take9", 1, 0, 1, false, true, "Take10" },
    { "WidthAbove32Refused", "Track 9", 33, u' ', 1, false, false, "Track 9" },
};
INSTANTIATE_TEST_SUITE_P(Rows, IncrementTrailingNumberTest, QB_LOCALE_ROWS(kIncrementRows), LocaleRowName());

TEST(StringOwnershipTest, BuffersChangeHandsWithoutCopies)
{
    // The table-driven fixtures are not used here, so the test installs the conversions itself.
    qb::extension::installSystemCodePage();
    String a("first");
    String b(u"second");
    const void* bufferA = a.rawBuffer();
    // Comparing the buffer's address before and after shows that the pointers were exchanged, not
    // the characters copied.
    a.swap(b);
    EXPECT_EQ(b.rawBuffer(), bufferA);
    EXPECT_EQ(shown(a), "16:second");
    EXPECT_EQ(shown(b), "8:first");

    String c;
    // The source must end up without a buffer, or both strings would free the same one.
    c.take(a);
    EXPECT_EQ(shown(c), "16:second");
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.rawBuffer(), nullptr);

    // From here until adopt() no string owns the buffer, and the bare pointer does not tell its
    // width, so adopt() has to be told.
    void* raw = c.pass();
    EXPECT_TRUE(c.isEmpty());
    String d;
    d.adopt(raw, true);
    EXPECT_EQ(shown(d), "16:second");

    FVariant owned;
    // The buffer moves into the variant, which leaves the string empty and makes clear()
    // responsible for freeing it.
    d.toOwnedVariant(owned);
    EXPECT_EQ(owned.type, FVariant::kString16 | FVariant::kOwned);
    EXPECT_EQ(std::u16string(owned.string16), u"second");
    EXPECT_TRUE(d.isEmpty());
    owned.clear(); // frees the buffer (ASan reports a leak or a double free)
    String empty("");
    empty.toOwnedVariant(owned);
    EXPECT_EQ(owned.type, FVariant::kString8 | FVariant::kOwned);
    EXPECT_STREQ(owned.string8, "") << "an empty string gives an owned empty text";
    owned.clear();

    FVariant view;
    // Without the kOwned flag the variant only refers to b's text, so b has to outlive it and
    // nothing is to be freed.
    b.toVariant(view);
    EXPECT_EQ(view.type, FVariant::kString8);
    EXPECT_EQ(String(view).narrowText(), std::string("first"));
    FVariant number;
    // Constructing from a variant takes text only: a number gives an empty wide string, whereas
    // fromVariant() writes the number out.
    number.type = FVariant::kInteger;
    EXPECT_TRUE(String(number).isEmpty());
    EXPECT_TRUE(String(number).isWide());
}

} // namespace
