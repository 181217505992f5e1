#include "gui/vst3/WideStringBuffer.h"

#include <cstdio>
#include <type_traits>

namespace Kolvarden::Vst {

namespace {

// Copies from (ending at a terminator or after length characters, -1: no limit) into to of
// size characters, always terminated; a terminator follows the text where there is room.
template <class From, class To, class Convert>
void copyText(const From* from, int32_t length, To* to, int32_t size, Convert convert)
{
    if (to == nullptr || size < 1)
        return;
    int32_t n = 0;
    if (from != nullptr) {
        while (n < size - 1 && (length < 0 || n < length) && from[n] != 0) {
            to[n] = convert(from[n]);
            ++n;
        }
    }
    to[n] = 0;
    to[size - 1] = 0;
}

} // namespace

template <class Char> void WideStringBuffer::assign(const Char* text, int32_t length)
{
    copyText(text, length, buffer_, capacity_,
        [](Char c) { return char16_t(static_cast<std::make_unsigned_t<Char>>(c)); });
}

void WideStringBuffer::assignWide(const char16_t* text, int32_t length)
{
    assign(text, length);
}

void WideStringBuffer::assignNarrow(const char* text, int32_t length)
{
    assign(text, length);
}

void WideStringBuffer::copyToWide(char16_t* out, int32_t size) const
{
    copyText(buffer_, capacity_, out, size, [](char16_t c) { return c; });
}

void WideStringBuffer::copyToNarrow(char* out, int32_t size) const
{
    copyText(buffer_, capacity_, out, size, [](char16_t c) { return char(c & 0xFF); });
}

void WideStringBuffer::printDouble(double value, int32_t precision)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", precision < 0 ? 0 : (precision > 300 ? 300 : precision), value);
    assignNarrow(text);
}

} // namespace Kolvarden::Vst
