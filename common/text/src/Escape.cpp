#include "text/Escape.h"

#include <cstdio>

namespace qb::text {

namespace {

// The length of the well-formed UTF-8 character at `at`; 0 when there is none, with *malformed
// the bytes of the sequence that starts there: its lead and the continuation bytes that fit it,
// at least one. The byte that breaks a sequence starts the next.
size_t characterAt(std::string_view text, size_t at, size_t* malformed)
{
    const auto byte = [&](size_t i) {
        return at + i < text.size() ? unsigned(static_cast<unsigned char>(text[at + i])) : 0x100u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The range of the second byte: narrower after some leads (no overlong form, no surrogate,
    // nothing beyond U+10FFFF).
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        *malformed = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned next = byte(i);
        if (next < low || next > high) {
            *malformed = i;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

std::string escapeControls(std::string_view text, bool escapeBackslash)
{
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        size_t malformed = 0;
        const size_t length = characterAt(text, i, &malformed);
        const unsigned char lead = at(i);
        const bool control
            = (length == 1 && (lead < 0x20 || lead == 0x7F || (escapeBackslash && lead == '\\')))
            || (length == 2 && lead == 0xC2 && at(i + 1) <= 0x9F);
        if (length && !control) {
            shown.append(text.substr(i, length));
            i += length;
            continue;
        }
        for (const size_t end = i + (length ? length : malformed); i < end; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(at(i)));
            shown += code;
        }
    }
    return shown;
}

} // namespace qb::text
