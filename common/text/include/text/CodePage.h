// Conversions between UTF-16 and an 8-bit code page through iconv, standing in for the
// system code page. Code page names are iconv's ("CP1252", "ISO-8859-1", ...).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::text {

// $QB318_CODEPAGE when set and non-empty, else "CP1252". A name iconv does not know gives
// "CP1252" too, after a warning naming it on standard error (once while it stays set).
// [any-thread]
std::string defaultCodePage();

// Null on a byte invalid in the code page or an unknown code page; embedded zero bytes
// are converted like any other.
std::optional<std::u16string> codePageToUtf16(
    std::string_view bytes, const std::string& codePage = defaultCodePage());

// A character the code page cannot represent makes the conversion fail when replacement
// is 0, else it becomes that byte. Null on failure or unknown code page.
std::optional<std::string> utf16ToCodePage(
    std::u16string_view text, const std::string& codePage = defaultCodePage(), char replacement = '?');

// An 8-bit name from outside (a file or folder name, an archive entry) as UTF-8: kept when it
// is UTF-8 already, else read in the code page; when the code page does not define one of its
// bytes, each byte stands for the character of its number.
std::string eightBitNameToUtf8(std::string_view bytes, const std::string& codePage = defaultCodePage());

} // namespace qb::text
