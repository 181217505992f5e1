/*
 * Formats and parses numbers with to_chars and from_chars, which ignore the process locale, so the
 * decimal separator is a point everywhere. The parsers check the grammar themselves and leave only
 * the conversion to the library; they give nullopt for whatever is not wholly a number in range.
 * The UTF-16 forms go through the 8-bit ones by narrowing the input or widening the result.
 */
#include "text/Number.h"

#include <charconv>
#include <cmath>

namespace qb::text {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// With any other setting the spaces stay in place, and the parsers then refuse them as characters
// that are no part of a number.
std::string_view trimmed(std::string_view s, Spaces spaces)
{
    if (spaces == Spaces::Trim) {
        while (!s.empty() && isSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && isSpace(s.back()))
            s.remove_suffix(1);
    }
    return s;
}

// Non-ASCII units cannot be part of a number; they map to a byte no rule accepts.
std::string narrowed(std::u16string_view s)
{
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = s[i] < 0x80 ? static_cast<char>(s[i]) : '\x7f';
    return out;
}

// Meant for the ASCII output of the formatters: a char is widened by value, not decoded.
std::u16string widened(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

size_t skipDigits(std::string_view s, size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

} // namespace

std::string formatFixed(double value, int decimals)
{
    // The clamp bounds the output: the longest is a sign, 309 digits, a point and 17 decimals, 328
    // characters. It fits the buffer, so r.ec is not looked at.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 17)
        decimals = 17;
    // Enough for 1.8e308 in fixed notation plus sign, point and digits.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

std::u16string formatFixedU16(double value, int decimals)
{
    return widened(formatFixed(value, decimals));
}

std::string formatShortest(double value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string formatInt(int64_t value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::u16string formatIntU16(int64_t value)
{
    return widened(formatInt(value));
}

// Accepts an optional sign, digits with an optional point, and an optional exponent.
std::optional<double> parseDecimal(std::string_view text, Spaces spaces)
{
    std::string_view s = trimmed(text, spaces);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const size_t start = i;
    size_t j = skipDigits(s, i);
    bool digits = j > i;
    if (j < s.size() && s[j] == '.') {
        const size_t k = skipDigits(s, j + 1);
        // One digit on either side of the point is enough: "3." and ".25" pass, "." does not.
        digits = digits || k > j + 1;
        j = k;
    }
    if (!digits)
        return std::nullopt;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        const size_t end = skipDigits(s, k);
        if (end == k)
            return std::nullopt;
        j = end;
    }
    if (j != s.size())
        return std::nullopt;
    // The grammar is checked above; from_chars only converts (it never sees the sign,
    // which it would refuse in '+' form).
    double value = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + s.size(), value, std::chars_format::general);
    // An overflow such as "1e999" has correct grammar and is refused only here.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> parseDecimal(std::u16string_view text, Spaces spaces)
{
    return parseDecimal(narrowed(text), spaces);
}

std::optional<int64_t> parseInteger(std::string_view text, Spaces spaces)
{
    std::string_view s = trimmed(text, spaces);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || skipDigits(s, 0) != s.size())
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (r.ec != std::errc())
        return std::nullopt;
    // The negative range reaches one further: 9223372036854775808 is accepted only after a minus.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (magnitude > limit)
        return std::nullopt;
    // Negated while unsigned, because 2^63 has no positive int64_t; the subtraction wraps and the
    // cast gives INT64_MIN.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<int64_t> parseInteger(std::u16string_view text, Spaces spaces)
{
    return parseInteger(narrowed(text), spaces);
}

} // namespace qb::text
