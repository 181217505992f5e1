/*
 * Converts between 8-bit text and UTF-16 for the string classes, through a table that
 * installSystemCodePage() registers; UTF-8 has its own path, and other code pages are looked up by
 * name.
 */
#include "extension/base/SystemCodePage.h"

#include "sdk/base/CodePage.h"
#include "text/CodePage.h"
#include "text/Utf.h"

namespace qb::extension {

namespace {

using namespace Kolvarden;

std::string codePageName(uint32 codePage)
{
    // Code page 1252 becomes "CP1252".
    return codePage == kSystemCodePage ? qb::text::defaultCodePage() : "CP" + std::to_string(codePage);
}

bool toUtf16(const char8* text, int32 length, uint32 codePage, std::u16string& out)
{
    std::string_view bytes(text, size_t(length));
    auto wide = codePage == kUtf8CodePage ? qb::text::utf8ToUtf16Strict(bytes)
                                          : qb::text::codePageToUtf16(bytes, codePageName(codePage));
    // On failure out keeps its former content.
    if (!wide)
        return false;
    out = std::move(*wide);
    return true;
}

bool fromUtf16(const char16* text, int32 length, uint32 codePage, std::string& out)
{
    std::u16string_view wide(text, size_t(length));
    if (codePage == kUtf8CodePage) {
        out = qb::text::utf16ToUtf8(wide);
        return true;
    }
    auto bytes = qb::text::utf16ToCodePage(wide, codePageName(codePage), '?');
    if (!bytes)
        return false;
    out = std::move(*bytes);
    return true;
}

// Registration passes this table's address, so it needs static lifetime.
constexpr CodePageConversions kConversions { toUtf16, fromUtf16 };

} // namespace

void installSystemCodePage()
{
    setCodePageConversions(&kConversions);
}

} // namespace qb::extension
