/*
 * Converts between UTF-8 and UTF-16 one code point at a time: a decoder reads at an index and
 * advances it, an appender writes the result. The strict forms stop at the first malformed
 * sequence, the others put U+FFFD in its place and go on. The file name pair instead carries
 * undecodable bytes through UTF-16 as lone low surrogates, so that the original bytes can be
 * restored.
 */
#include "text/Utf.h"

namespace qb::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; advances i past the sequence (or past one byte of a
// malformed one) and returns false when malformed.
bool decodeUtf8(std::string_view s, size_t& i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int extra;
    // The smallest code point that needs this length. A lower result is an overlong form: C0 AF
    // decodes to 0x2F, below 0x80, and is refused.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        min = 0x80;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        min = 0x800;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        min = 0x10000;
        cp = b0 & 0x07;
    } else {
        ++i;
        return false;
    }
    // The lead byte is counted in what remains, so equality already means one byte too few.
    if (s.size() - i <= static_cast<size_t>(extra)) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead is passed over, so the byte that broke the sequence is read again as a
            // possible start. E2 82 'x' thus gives two failures and then 'x'.
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += extra + 1;
    return true;
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The 20 bits left after the subtraction are split in two halves: U+1F3B5 becomes 0xF3B5,
        // giving D83C and DFB5.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Expects a code point up to 0x10FFFF and does not check it. U+20AC takes the three-byte branch
// and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point at s[i]; false for an unpaired surrogate (i advances one unit).
bool decodeUtf16(std::u16string_view s, size_t& i, char32_t& cp)
{
    const char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF) {
        cp = u;
        return true;
    }
    // The unit after a lone high surrogate is not consumed, so it is decoded on its own next time.
    if (u >= 0xDC00 || i == s.size() || s[i] < 0xDC00 || s[i] > 0xDFFF)
        return false;
    cp = 0x10000 + ((char32_t(u - 0xD800) << 10) | char32_t(s[i++] - 0xDC00));
    return true;
}

} // namespace

std::optional<std::u16string> utf8ToUtf16Strict(std::string_view utf8)
{
    std::u16string out;
    // Enough for the whole result: no UTF-8 sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!decodeUtf8(utf8, i, cp))
            return std::nullopt;
        appendUtf16(out, cp);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        appendUtf16(out, decodeUtf8(utf8, i, cp) ? cp : kReplacement);
    }
    return out;
}

std::optional<std::string> utf16ToUtf8Strict(std::u16string_view utf16)
{
    std::string out;
    // Only a starting size, as one unit can need up to three bytes.
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        char32_t cp;
        if (!decodeUtf16(utf16, i, cp))
            return std::nullopt;
        appendUtf8(out, cp);
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        char32_t cp;
        appendUtf8(out, decodeUtf16(utf16, i, cp) ? cp : kReplacement);
    }
    return out;
}

// A byte that is no part of valid UTF-8 becomes U+DC00 plus its value: 0xE9 turns into U+DCE9.
// Decoded text cannot hold such a unit by itself, because decodeUtf8 refuses encoded surrogates,
// so fileNameToBytes can tell the two apart.
std::u16string fileNameToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t at = i;
        char32_t cp;
        if (decodeUtf8(bytes, i, cp))
            appendUtf16(out, cp);
        else // one byte, 0x80 or above: below that every byte is a character
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
    }
    return out;
}

// Reverses fileNameToUtf16: U+DCE9 gives back the byte 0xE9. Other unpaired surrogates stand for
// no byte and become U+FFFD.
std::string fileNameToBytes(std::u16string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        // A pair is taken whole from its first unit, so a low surrogate met here has none.
        if (name[i] >= 0xDC80 && name[i] <= 0xDCFF) {
            out.push_back(static_cast<char>(name[i++] - 0xDC00));
            continue;
        }
        char32_t cp;
        appendUtf8(out, decodeUtf16(name, i, cp) ? cp : kReplacement);
    }
    return out;
}

} // namespace qb::text
