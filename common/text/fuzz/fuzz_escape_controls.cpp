// The escaping of names on arbitrary bytes: what it gives is well-formed UTF-8 without a control
// (C0, DEL, C1 as a byte or encoded), and, with backslashes escaped, reads back to the very bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/Escape.h"

namespace {

// The length of the well-formed, non-control UTF-8 character at `at`, or 0.
size_t shownCharacter(std::string_view text, size_t at)
{
    const auto byte
        = [&](size_t i) { return at + i < text.size() ? unsigned(uint8_t(text[at + i])) : 0x100u; };
    const unsigned lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF                 ? 3
        : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                       : 0;
    if (!length)
        return 0;
    unsigned codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    const unsigned least[] = { 0, 0, 0xA0, 0x800, 0x10000 };
    if (codePoint < least[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

void check(std::string_view input, bool escapeBackslash)
{
    const std::string shown = qb::text::escapeControls(input, escapeBackslash);
    std::string back;
    for (size_t i = 0; i < shown.size();) {
        if (escapeBackslash && shown[i] == '\\') {
            if (shown.compare(i, 2, "\\x") != 0 || i + 4 > shown.size())
                std::abort();
            back += char(std::strtoul(shown.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 4;
            continue;
        }
        const size_t length = shownCharacter(shown, i);
        if (!length)
            std::abort();
        back.append(shown, i, length);
        i += length;
    }
    if (escapeBackslash && back != input)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check(input, true);
    check(input, false);
    return 0;
}
