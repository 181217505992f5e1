#pragma once
// The two records every painter keeps: the one used while its pane is active and the one
// used while it is inactive. [main-thread]

#include <array>
#include <cstddef>
#include <cstring>

namespace detail {

template <class Desc> struct OPainterRecords {
    Desc active {};
    Desc inactive {};
    Desc& of(bool isInactive) { return isInactive ? inactive : active; }
    const Desc& of(bool isInactive) const { return isInactive ? inactive : active; }
};

// Copies a zero-terminated text into a 256-byte field, cut to 255 bytes; null gives "".
inline void copyText255(std::array<char, 256>& field, const char* text)
{
    field.fill('\0');
    if (text == nullptr)
        return;
    const size_t n = strnlen(text, field.size() - 1);
    std::memcpy(field.data(), text, n);
}

} // namespace detail
