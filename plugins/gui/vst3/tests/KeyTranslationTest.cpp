// The toolkit's key records and button states as the framework editor receives them.
#include <gtest/gtest.h>

#include "gui/vst3/KeyTranslation.h"

namespace qb::test {
namespace {

using Kolvarden::VstKeyCode;

// Checks the translation of toolkit key records and button states into the framework's numbers,
// using plain values and no window. The parameterized test turns one record into both a character
// and a key number, since the two are worked out separately and either can be 0. The remaining
// tests map modifier bits one at a time and then split a combined button state into its two
// halves.
struct KeyCase {
    const char* name;
    int32_t character;
    uint8_t virt;
    char expectedCharacter;
    // 0 means that the key has no framework number.
    int32_t expectedKey;
};

class KeyTranslationTest : public testing::TestWithParam<KeyCase> { };

TEST_P(KeyTranslationTest, CharacterAndKeyNumber)
{
    const KeyCase& c = GetParam();
    VstKeyCode key;
    key.character = c.character;
    key.virt = c.virt;
    EXPECT_EQ(Kolvarden::Vst::toCharacterCode(key), c.expectedCharacter);
    EXPECT_EQ(Kolvarden::Vst::toFrameworkVirtualKey(key), c.expectedKey);
}

// Two runs keep a fixed distance: number pad digits 24 to 33 become 19 to 28, and F1 to F12 at 40
// to 51 become 36 to 47. A character can decide the number as well: 13 without a virtual key gives
// 12, and 27 wins over virtual key 11. Other characters are cut to their low byte, so 0x141
// becomes 0x41, 'A'.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest,
    testing::Values(KeyCase { "NumPad5WithoutCharacter", 0, 29, '5', 24 },
        KeyCase { "ReturnCharacterWithoutVirtualKey", 13, 0, 13, 12 }, KeyCase { "BackKey", 0, 1, 8, 1 },
        KeyCase { "TabKey", 0, 2, 9, 14 }, KeyCase { "ClearKeyKeepsItsCharacter", 'c', 3, 'c', 2 },
        KeyCase { "EnterKey", 0, 19, 3, 5 }, KeyCase { "EscapeCharacterOverridesLeft", 27, 11, 27, 6 },
        KeyCase { "SpaceCharacter", 32, 0, 32, 13 }, KeyCase { "DeleteKey", 0, 22, 127, 3 },
        KeyCase { "HomeKey", 0, 10, 0, 8 }, KeyCase { "PageUpKey", 0, 15, 0, 11 },
        KeyCase { "PageDownKey", 0, 16, 0, 10 }, KeyCase { "DownKey", 0, 14, 0, 18 },
        KeyCase { "NumPad0", 0, 24, '0', 19 }, KeyCase { "NumPad9", 0, 33, '9', 28 },
        KeyCase { "Multiply", 0, 34, '*', 32 }, KeyCase { "Add", 0, 35, '+', 30 },
        KeyCase { "Separator", 0, 36, ',', 35 }, KeyCase { "Subtract", 0, 37, '-', 31 },
        KeyCase { "Decimal", 0, 38, '.', 34 }, KeyCase { "Divide", 0, 39, '/', 33 },
        KeyCase { "F1", 0, 40, 0, 36 }, KeyCase { "F12", 0, 51, 0, 47 }, KeyCase { "Equals", 0, 57, '=', 29 },
        KeyCase { "PauseHasNoNumber", 0, 5, 0, 0 }, KeyCase { "NumLockHasNoNumber", 0, 52, 0, 0 },
        KeyCase { "PlainLetterIsItsLowByte", 0x141, 0, 'A', 0 }),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeyModifiersTest, ToolkitBitsBecomeFrameworkBits)
{
    struct Case {
        uint8_t toolkit;
        int32_t framework;
    };
    // Only bit 1 stays in place; 8, 2 and 4 move to 2, 4 and 8. The last case sets all four at
    // once to show that they combine.
    for (const Case& c : { Case { 1, 1 }, Case { 8, 2 }, Case { 2, 4 }, Case { 4, 8 }, Case { 15, 15 } }) {
        VstKeyCode key;
        key.modifier = c.toolkit;
        // The cast prints the failing case as a number, because a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(Kolvarden::Vst::keyModifiers(key), c.framework) << int(c.toolkit);
    }
}

TEST(KeyModifiersTest, ButtonStateSplitsIntoButtonsAndModifiers)
{
    using namespace Kolvarden;
    // Shift must leave no trace among the buttons.
    EXPECT_EQ(Vst::stateButtons(kLButton | kRButton | kShift), 1 | 4);
    EXPECT_EQ(Vst::stateButtons(kMButton), 2);
    EXPECT_EQ(Vst::stateButtons(kLButton | kDoubleClick), 1 | 8) << "the toolkit's double-click mark";
    // The left button is also 1 in the button mask, so the 1 expected here stands for shift alone.
    EXPECT_EQ(Vst::stateModifiers(kLButton | kShift | kAlt), 1 | 4);
    EXPECT_EQ(Vst::stateModifiers(kControl | kApple), 2 | 8);
}

} // namespace
} // namespace qb::test
