#pragma once
// The characters of a string of either width, read as unsigned code units, and the helpers
// the complete string class shares.

#include <string>

#include "sdk/base/CodePage.h"
#include "sdk/base/ConstString.h"

namespace qb::extension::detail {

using Kolvarden::char16;
using Kolvarden::char8;
using Kolvarden::int32;
using Kolvarden::uint32;

struct Units {
    const void* data = nullptr;
    bool wide = false;
    int32 length = 0;

    uint32 at(int32 i) const
    {
        return wide ? uint32(static_cast<const char16*>(data)[i])
                    : uint32(static_cast<const unsigned char*>(data)[i]);
    }
};

inline Units unitsOf(const Kolvarden::ConstString& s)
{
    const void* raw = s.rawBuffer();
    return { raw, s.isWide(), raw ? s.length() : 0 };
}

inline Units unitsOf(const std::u16string& s)
{
    return { s.c_str(), true, int32(s.size()) };
}

// The UTF-16 form of a string's text (8-bit text through the system code page); empty when
// it cannot be converted.
std::u16string wideCopy(const Kolvarden::ConstString& s);

// 'A'-'Z' folded to 'a'-'z' when the mode is not case-sensitive, as the SDK's comparisons do.
inline uint32 fold(uint32 c, int32 mode)
{
    return mode != Kolvarden::ConstString::kCaseSensitive && c >= 'A' && c <= 'Z' ? c + 32 : c;
}

} // namespace qb::extension::detail
