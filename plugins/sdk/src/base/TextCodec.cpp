/*
 * Converts strictly between UTF-8 and UTF-16 and supplies a shared C locale. Each direction clears
 * the output, decodes one code point at a time and encodes it again, refusing malformed input
 * rather than substituting for it. On false the output may hold the part converted so far, so
 * callers must check the result first.
 */
#include "TextCodec.h"

namespace Kolvarden::text {

bool utf8ToUtf16(std::string_view in, std::u16string& out)
{
    out.clear();
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        auto b0 = static_cast<unsigned char>(in[i]);
        char32_t cp;
        int extra;
        if (b0 < 0x80) {
            cp = b0;
            extra = 0;
        } else if (b0 >= 0xC2 && b0 < 0xE0) {
            cp = b0 & 0x1F;
            extra = 1;
        } else if (b0 >= 0xE0 && b0 < 0xF0) {
            cp = b0 & 0x0F;
            extra = 2;
        } else if (b0 >= 0xF0 && b0 < 0xF5) {
            cp = b0 & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Guards the loop below against reading past a sequence cut off at the end.
        if (in.size() - i <= size_t(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            auto b = static_cast<unsigned char>(in[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        static constexpr char32_t kMin[] = { 0, 0x80, 0x800, 0x10000 };
        // Refuses overlong forms, such as E0 80 80 for 0, and surrogate values, which are not
        // characters.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return false;
        if (cp >= 0x10000) {
            // For 0x1F600 the rest is 0xF600: the upper ten bits give D83D, the lower ten DE00.
            cp -= 0x10000;
            out.push_back(char16(0xD800 + (cp >> 10)));
            out.push_back(char16(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16(cp));
        }
        i += size_t(extra) + 1;
    }
    return true;
}

bool utf16ToUtf8(std::u16string_view in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] >= 0xE000)
                return false;
            // The ++i consumes the low surrogate, so the loop does not meet it again as an
            // unpaired one.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

locale_t cLocale()
{
    // Never freed: a locale object may still be current on some thread at unload.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

} // namespace Kolvarden::text
