#include "text/Escape.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using qb::text::escapeControls;
using namespace std::string_literals;

struct EscapeCase {
    const char* name;
    std::string text;
    bool escapeBackslash;
    std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EscapeControlsTest : public ::testing::TestWithParam<EscapeCase> { };

// What a terminal gets of a name: every character as it stands, every control byte and every byte
// that is no part of a character as \xNN.
TEST_P(EscapeControlsTest, ShowsCharactersAndEscapesTheRest)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escapeControls(c.text, c.escapeBackslash), c.shown);
}

// Kana and the euro sign: bytes 0x80-0x9F inside well-formed characters are no C1 controls.
const std::string kKana = "\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC";
const std::string kEuro = "\xE2\x82\xAC";

INSTANTIATE_TEST_SUITE_P(Texts, EscapeControlsTest,
    ::testing::Values(EscapeCase { "Ascii", "bin/tarnQuil_QB318 -u", false, "bin/tarnQuil_QB318 -u" },
        EscapeCase {
            "KanaAndEuro", "/tmp/" + kKana + kEuro + "/prefix", false, "/tmp/" + kKana + kEuro + "/prefix" },
        // Curly quotes, Cyrillic and Greek capitals, a no-break space, a four-byte character and
        // the last code point.
        EscapeCase { "OtherCharacters",
            "\xE2\x80\x9Cx\xE2\x80\x9D \xD0\x94\xD0\x9F \xCE\x94\xCE\x9F\xCE\xA3 \xC2\xA0 \xF0\x9F\x8E\xB5 "
            "\xF4\x8F\xBF\xBF",
            false,
            "\xE2\x80\x9Cx\xE2\x80\x9D \xD0\x94\xD0\x9F \xCE\x94\xCE\x9F\xCE\xA3 \xC2\xA0 \xF0\x9F\x8E\xB5 "
            "\xF4\x8F\xBF\xBF" },
        EscapeCase { "LineBreak", "x\nqb318-uninstall: removed the suite", false,
            "x\\x0Aqb318-uninstall: removed the suite" },
        EscapeCase { "CarriageReturnAndTab", "a\rb\tc", false, "a\\x0Db\\x09c" },
        EscapeCase { "Nul", "a\0b"s, false, "a\\x00b" },
        EscapeCase { "Escape", "\x1B[2J", false, "\\x1B[2J" },
        EscapeCase { "Delete", "x\x7F", false, "x\\x7F" },
        EscapeCase { "C1Byte",
            "\x9B"
            "2J",
            false, "\\x9B2J" },
        EscapeCase { "C1Encoded",
            "\xC2\x9B"
            "2J",
            false, "\\xC2\\x9B2J" },
        EscapeCase { "FirstC1Encoded", "\xC2\x80", false, "\\xC2\\x80" },
        EscapeCase { "ControlBetweenCharacters", kKana + "\n" + kEuro, false, kKana + "\\x0A" + kEuro },
        EscapeCase { "LoneLead",
            "\xE3"
            "a",
            false, "\\xE3a" },
        // A sequence cut short: its bytes escaped, the byte that broke it read anew.
        EscapeCase { "CutSequence", "\xE2\x82x", false, "\\xE2\\x82x" },
        EscapeCase { "CutAtTheEnd", "x\xE2\x82", false, "x\\xE2\\x82" },
        EscapeCase { "CutByALead", "\xE3" + kKana, false, "\\xE3" + kKana },
        EscapeCase { "LoneContinuation", "\xA9", false, "\\xA9" },
        EscapeCase { "OverlongTwoBytes", "\xC0\xAF", false, "\\xC0\\xAF" },
        EscapeCase { "OverlongThreeBytes", "\xE0\x80\xAF", false, "\\xE0\\x80\\xAF" },
        EscapeCase { "OverlongFourBytes", "\xF0\x8F\xBF\xBF", false, "\\xF0\\x8F\\xBF\\xBF" },
        EscapeCase { "Surrogate", "\xED\xA0\x80", false, "\\xED\\xA0\\x80" },
        EscapeCase { "BeyondUnicode", "\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80" },
        EscapeCase { "NoLead", "\xF5\x80\xFF", false, "\\xF5\\x80\\xFF" },
        EscapeCase { "BackslashKept", "a\\x41", false, "a\\x41" },
        EscapeCase { "BackslashEscaped", "a\\x41\n", true, "a\\x5Cx41\\x0A" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
