/*
 * Translates the toolkit's key and button records into the character codes, key numbers and bit
 * masks that the editor takes. The functions keep no state, so the same record gives the same
 * answer for a press, a repeat and a release.
 */
#include "gui/vst3/KeyTranslation.h"

namespace Kolvarden::Vst {

char toCharacterCode(const VstKeyCode& key)
{
    // The virtual key wins here; the character counts only when no virtual key below matches.
    switch (key.virt) {
    case kVkBack:
        return 8;
    case kVkTab:
        return 9;
    case kVkReturn:
        return 13;
    case kVkEscape:
        return 27;
    case kVkSpace:
        return 32;
    case kVkEnter:
        return 3;
    case kVkDelete:
        return 127;
    case kVkEquals:
        return '=';
    default:
        break;
    }
    // Relies on the digits being consecutive: kVkNumpad0 + 7 gives '7'.
    if (key.virt >= kVkNumpad0 && key.virt <= kVkNumpad9)
        return char('0' + (key.virt - kVkNumpad0));
    static constexpr char kPadOperators[] = { '*', '+', ',', '-', '.', '/' };
    if (key.virt >= kVkMultiply && key.virt <= kVkDivide)
        return kPadOperators[key.virt - kVkMultiply];
    // Only the low byte is kept, so character 0x0141 comes out as 0x41, 'A'.
    return char(key.character & 0xFF);
}

int32_t toFrameworkVirtualKey(const VstKeyCode& key)
{
    int32_t number = 0;
    // Index = toolkit virtual key 0..23.
    static constexpr int8_t kByVirtualKey[]
        = { 0, 1, 14, 2, 12, 0, 6, 13, 0, 4, 8, 15, 16, 17, 18, 11, 10, 0, 0, 5, 0, 9, 3, 7 };
    // Multiply, add, separator, subtract, decimal, divide.
    static constexpr int8_t kPadOperators[] = { 32, 30, 35, 31, 34, 33 };
    // The ranges are tested in rising order with upper bounds only. This needs the keypad digits
    // to start at 24, right after the table, and the operators to follow the digits directly.
    if (key.virt < sizeof kByVirtualKey)
        number = kByVirtualKey[key.virt];
    else if (key.virt <= kVkNumpad9)
        number = 19 + (key.virt - kVkNumpad0);
    else if (key.virt <= kVkDivide)
        number = kPadOperators[key.virt - kVkMultiply];
    else if (key.virt >= kVkF1 && key.virt <= kVkF12)
        number = 36 + (key.virt - kVkF1);
    else if (key.virt == kVkEquals)
        number = 29;
    // These characters override the number found above: character 13 gives 12 whatever the virtual
    // key was.
    switch (key.character) {
    case 3:
        return 5;
    case 8:
        return 1;
    case 9:
        return 14;
    case 13:
        return 12;
    case 27:
        return 6;
    case 32:
        return 13;
    case 127:
        return 3;
    default:
        return number;
    }
}

OModifierKeys keyModifiers(const VstKeyCode& key)
{
    OModifierKeys m = 0;
    if (key.modifier & 1)
        m |= kOModShift;
    if (key.modifier & 8)
        m |= kOModControl;
    if (key.modifier & 2)
        m |= kOModAlt;
    if (key.modifier & 4)
        m |= kOModCommand;
    return m;
}

OMouseButtons stateButtons(CButtonState state)
{
    // Bits 1 to 3 move down to bits 0 to 2, so a state of 2 gives 1 and a state of 8 gives 4.
    return ((state >> 1) & 7) | ((state & kDoubleClick) != 0 ? kOMouseDoubleClick : 0);
}

OModifierKeys stateModifiers(CButtonState state)
{
    // Bits 4 to 7 move down to bits 0 to 3: 0x90 gives 9.
    return (state >> 4) & 15;
}

} // namespace Kolvarden::Vst
