// ASCII-only case mapping for names and keys: other characters are left as they are, so
// the result never depends on the process locale.
#pragma once

#include <string>
#include <string_view>

namespace qb::text {

constexpr char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
constexpr char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
constexpr char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);
std::u16string asciiLower(std::u16string_view s);
std::u16string asciiUpper(std::u16string_view s);

bool asciiEqualsNoCase(std::string_view a, std::string_view b);
bool asciiEqualsNoCase(std::u16string_view a, std::u16string_view b);

} // namespace qb::text
