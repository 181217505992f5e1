/*
 * Turns numbers into text and back without regard to the process locale, and narrows doubles to
 * int32 or float where a bare cast would be undefined. Both format functions only produce digits
 * with to_chars; padInto then applies width, padding and cutting for them. Parsing goes through
 * one locale object shared by the whole process.
 */
#include "CNumber.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace qb::framework::detail {

namespace {

locale_t cLocale()
{
    // Built once and kept for the process: strtod_l needs a live locale object.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

// Writes at most capacity - 1 characters and then the terminator. For "-5" with width 4 and '0',
// fill is 2: the sign goes out first, then "00", then "5", giving "-005".
void padInto(char* out, size_t capacity, const char* digits, size_t length, int width, char pad)
{
    if (out == nullptr || capacity == 0)
        return;
    size_t pos = 0;
    const size_t fill = width > 0 && size_t(width) > length ? size_t(width) - length : 0;
    // Zero padding goes after the sign, like printf.
    size_t start = 0;
    if (pad == '0' && length > 0 && digits[0] == '-') {
        if (pos + 1 < capacity)
            out[pos++] = '-';
        start = 1;
    }
    for (size_t i = 0; i < fill && pos + 1 < capacity; ++i)
        out[pos++] = pad;
    for (size_t i = start; i < length && pos + 1 < capacity; ++i)
        out[pos++] = digits[i];
    out[pos] = 0;
}

} // namespace

int32_t truncToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    // The bound lies one below INT32_MIN because -2147483648.5 still truncates to a valid
    // INT32_MIN.
    if (value <= -2147483649.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

float narrowToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // NaN fails both comparisons and passes through the cast as NaN.
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

double parseDouble(const char* text, char** end)
{
    const locale_t loc = cLocale();
    if (loc == locale_t(nullptr)) {
        // Without a C locale object the parse cannot be trusted; consume nothing.
        if (end != nullptr)
            *end = const_cast<char*>(text);
        return 0.0;
    }
    return strtod_l(text, end, loc);
}

void formatFixed(char* out, size_t capacity, int width, int precision, double value)
{
    // Room for the largest double in fixed notation (309 digits) plus the fraction.
    char digits[400];
    const auto result
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    // A failed conversion counts as no digits, so out then holds just the padding blanks.
    const size_t length = result.ec == std::errc() ? size_t(result.ptr - digits) : 0;
    padInto(out, capacity, digits, length, width, ' ');
}

void formatInteger(char* out, size_t capacity, int width, bool zeroPad, int64_t value)
{
    // An int64 needs at most 20 characters, so this conversion cannot run out of room.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const size_t length = size_t(result.ptr - digits);
    padInto(out, capacity, digits, length, width, zeroPad ? '0' : ' ');
}

} // namespace qb::framework::detail
