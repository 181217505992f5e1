/*
 * Extends the header's one-character ASCII mapping to whole strings and comparisons, with one
 * template each for both character types. Lengths never change, and the bytes of multi-byte UTF-8
 * characters stay as they are.
 */
#include "text/Ascii.h"

#include <algorithm>

namespace qb::text {
namespace {
template <typename Str, typename View, typename Map> Str mapped(View s, Map map)
{
    Str out(s);
    for (auto& c : out)
        c = map(c);
    return out;
}

template <typename View> bool equalsNoCase(View a, View b)
{
    // The sizes must be compared first: std::equal takes its end from a alone and would read past
    // a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
        return asciiLower(x) == asciiLower(y);
    });
}
} // namespace

std::string asciiLower(std::string_view s)
{
    // The lambda picks the one-character overload; the bare overloaded name could not be deduced
    // as Map.
    return mapped<std::string>(s, [](char c) { return asciiLower(c); });
}
std::string asciiUpper(std::string_view s)
{
    return mapped<std::string>(s, [](char c) { return asciiUpper(c); });
}
std::u16string asciiLower(std::u16string_view s)
{
    return mapped<std::u16string>(s, [](char16_t c) { return asciiLower(c); });
}
std::u16string asciiUpper(std::u16string_view s)
{
    return mapped<std::u16string>(s, [](char16_t c) { return asciiUpper(c); });
}

bool asciiEqualsNoCase(std::string_view a, std::string_view b)
{
    return equalsNoCase(a, b);
}
bool asciiEqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return equalsNoCase(a, b);
}

} // namespace qb::text
