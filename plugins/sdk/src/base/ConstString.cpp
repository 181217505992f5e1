/*
 * Views 8-bit or 16-bit text without copying it: the constructors keep the caller's pointer, which
 * must outlive the view, and record width and length. The accessors answer only for the stored
 * width and otherwise give empty text or 0.
 */
#include "sdk/base/ConstString.h"

#include <cstring>

namespace Kolvarden {

int32 ConstString::strlen16(const char16* text)
{
    if (!text)
        return 0;
    int32 n = 0;
    // Text without a terminator stops counting at kLengthMask, the same limit the 8-bit
    // constructor gives strnlen.
    while (text[n] && uint32(n) < kLengthMask)
        ++n;
    return n;
}

ConstString::ConstString(const char8* text)
    : buffer_(const_cast<char8*>(text))
{
    setLength(text ? int32(strnlen(text, kLengthMask)) : 0);
}

ConstString::ConstString(const char16* text)
    : buffer_(const_cast<char16*>(text))
{
    setWide(true);
    setLength(strlen16(text));
}

const char8* ConstString::narrowText() const
{
    return buffer_ && !isWide() ? static_cast<const char8*>(buffer_) : "";
}

const char16* ConstString::wideText() const
{
    return buffer_ && isWide() ? static_cast<const char16*>(buffer_) : u"";
}

char8 ConstString::charAt8(int32 index) const
{
    if (!buffer_ || isWide() || index < 0 || index >= length())
        return 0;
    return static_cast<const char8*>(buffer_)[index];
}

char16 ConstString::charAt16(int32 index) const
{
    if (!buffer_ || !isWide() || index < 0 || index >= length())
        return 0;
    return static_cast<const char16*>(buffer_)[index];
}

} // namespace Kolvarden
