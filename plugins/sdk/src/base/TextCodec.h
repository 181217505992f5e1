#pragma once
// Strict UTF-8 <-> UTF-16 conversion and the C locale for number texts.

#include <locale.h>

#include <string>
#include <string_view>

#include "sdk/base/Types.h"

namespace Kolvarden::text {

// False on malformed input (overlong forms, surrogates, truncated sequences).
bool utf8ToUtf16(std::string_view in, std::u16string& out);
// False on unpaired surrogates.
bool utf16ToUtf8(std::u16string_view in, std::string& out);
// The process-independent "C" locale object.
locale_t cLocale();

// Makes the calling thread use the C locale for as long as it lives.
class CLocaleScope {
public:
    CLocaleScope()
        : previous_(uselocale(cLocale()))
    {
    }
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace Kolvarden::text
