// The complete string class: character classes and case mapping. 8-bit characters are
// classed as the C library does in the C locale; 16-bit ones and the case of characters
// beyond ASCII follow Unicode (glib), so no result depends on the process locale.

#include <glib.h>

#include "sdk/base/CodePage.h"
#include "sdk/base/ConstString.h"

namespace Kolvarden {

namespace {

bool asciiUpper(uint32 c)
{
    return c >= 'A' && c <= 'Z';
}

bool asciiLower(uint32 c)
{
    return c >= 'a' && c <= 'z';
}

// The result of a mapping that stays one 16-bit character, else c itself.
char16 bmp(gunichar mapped, char16 c)
{
    return mapped < 0x10000 && (mapped < 0xD800 || mapped > 0xDFFF) ? char16(mapped) : c;
}

// Maps an 8-bit character through its UTF-16 form; c when it has none or the result has no
// single 8-bit form.
char8 mapNarrow(char8 c, char16 (*map)(char16))
{
    char16 wide = 0;
    char8 back = 0;
    return fromSystemChar(c, wide) && toSystemChar(map(wide), back) ? back : c;
}

bool classNarrow(char8 c, bool (*test)(char16))
{
    char16 wide = 0;
    return fromSystemChar(c, wide) && test(wide);
}

} // namespace

bool ConstString::isCharSpace(char8 c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool ConstString::isCharSpace(char16 c)
{
    return g_unichar_isspace(c);
}

bool ConstString::isCharAlpha(char8 c)
{
    return asciiUpper(uint8(c)) || asciiLower(uint8(c));
}

bool ConstString::isCharAlpha(char16 c)
{
    return c < 0xD800 || c > 0xDFFF ? g_unichar_isalpha(c) : false;
}

bool ConstString::isCharAlphaNum(char8 c)
{
    return isCharAlpha(c) || isCharDigit(c);
}

bool ConstString::isCharAlphaNum(char16 c)
{
    return c < 0xD800 || c > 0xDFFF ? g_unichar_isalnum(c) : false;
}

bool ConstString::isCharDigit(char8 c)
{
    return c >= '0' && c <= '9';
}

bool ConstString::isCharDigit(char16 c)
{
    return g_unichar_isdigit(c);
}

bool ConstString::isCharUpper(char8 c)
{
    if (isCharAscii(c))
        return asciiUpper(uint8(c));
    return classNarrow(c, [](char16 w) { return isCharUpper(w); });
}

bool ConstString::isCharUpper(char16 c)
{
    return c < 128 ? asciiUpper(c) : g_unichar_isupper(c);
}

bool ConstString::isCharLower(char8 c)
{
    if (isCharAscii(c))
        return asciiLower(uint8(c));
    return classNarrow(c, [](char16 w) { return isCharLower(w); });
}

bool ConstString::isCharLower(char16 c)
{
    return c < 128 ? asciiLower(c) : g_unichar_islower(c);
}

char8 ConstString::toUpper(char8 c)
{
    if (isCharAscii(c))
        return asciiLower(uint8(c)) ? char8(c - 32) : c;
    return mapNarrow(c, [](char16 w) { return toUpper(w); });
}

char16 ConstString::toUpper(char16 c)
{
    if (c < 128)
        return asciiLower(c) ? char16(c - 32) : c;
    return bmp(g_unichar_toupper(c), c);
}

char8 ConstString::toLower(char8 c)
{
    if (isCharAscii(c))
        return asciiUpper(uint8(c)) ? char8(c + 32) : c;
    return mapNarrow(c, [](char16 w) { return toLower(w); });
}

char16 ConstString::toLower(char16 c)
{
    if (c < 128)
        return asciiUpper(c) ? char16(c + 32) : c;
    return bmp(g_unichar_tolower(c), c);
}

bool ConstString::isCharWhiteSpace(char16 c)
{
    return c == 0x20 || c == 0xA0 || (c >= 0x2002 && c <= 0x200B) || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

} // namespace Kolvarden
