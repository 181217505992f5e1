#pragma once
// How this module converts between 8-bit text and UTF-16, for the strings of the SDK. Code
// page 0 is the system's 8-bit code page, 65001 is UTF-8. The built-in conversions know only
// UTF-8 (for both numbers); a module that needs another system code page installs its own
// once at load time, before it converts any text.

#include <string>

#include "sdk/base/Types.h"

namespace Kolvarden {

struct CodePageConversions {
    // False when the text is not valid in the code page or the code page is unknown.
    bool (*toUtf16)(const char8* text, int32 length, uint32 codePage, std::u16string& out);
    // Characters the code page lacks become its replacement; false for an unknown code page.
    bool (*fromUtf16)(const char16* text, int32 length, uint32 codePage, std::string& out);
};

inline constexpr uint32 kSystemCodePage = 0;
inline constexpr uint32 kUtf8CodePage = 65001;

// One character between the system code page and UTF-16: false when it is not exactly one
// character on the other side. [any-thread]
bool toSystemChar(char16 c, char8& out);
bool fromSystemChar(char8 c, char16& out);

// The conversions in use. [any-thread]
const CodePageConversions& codePageConversions();
// Installs conversions that stay valid for the module's life; null restores the built-in
// ones. Called once at load time, before any thread converts text.
void setCodePageConversions(const CodePageConversions* conversions);

} // namespace Kolvarden
