// UTF-8 <-> UTF-16 (char16_t) conversion. Strict forms refuse malformed input (overlong
// forms, surrogates encoded in UTF-8, unpaired UTF-16 surrogates, code points above
// U+10FFFF); lenient forms put U+FFFD in place of each malformed sequence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::text {

std::optional<std::u16string> utf8ToUtf16Strict(std::string_view utf8);
std::optional<std::string> utf16ToUtf8Strict(std::u16string_view utf16);

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// File names, whose bytes need not be UTF-8 (an older system's code page, stray bytes), without
// loss: each byte that is not part of a well-formed UTF-8 sequence becomes the unpaired
// surrogate U+DC00 + byte (U+DC80 to U+DCFF) and back. A name of UTF-8 converts as above.
std::u16string fileNameToUtf16(std::string_view bytes);
// Unpaired surrogates outside U+DC80 to U+DCFF (no name decoded above holds one) become U+FFFD.
std::string fileNameToBytes(std::u16string_view name);

} // namespace qb::text
