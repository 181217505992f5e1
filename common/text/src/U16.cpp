/*
 * Measures, copies and compares zero-terminated UTF-16 strings, taking a null pointer for an empty
 * string.
 */
#include "text/U16.h"

#include "text/Ascii.h"

namespace qb::text {

size_t u16Length(const char16_t* text)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// capacity counts units including the terminator, and the result is the number of units copied
// without it. With capacity 3, 'a' followed by a surrogate pair copies only 'a': the high half
// would fit, its partner would not.
size_t u16Copy(char16_t* dst, size_t capacity, const char16_t* src)
{
    if (!dst || capacity == 0)
        return 0;
    size_t n = 0;
    if (src) {
        while (n + 1 < capacity && src[n])
            ++n;
        // A high surrogate whose partner did not fit would leave a broken character.
        if (src[n] && n > 0 && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF)
            --n;
        for (size_t i = 0; i < n; ++i)
            dst[i] = src[i];
    }
    dst[n] = 0;
    return n;
}

namespace {
template <typename Map> int compareWith(const char16_t* a, const char16_t* b, Map map)
{
    static const char16_t empty = 0;
    if (!a)
        a = &empty;
    if (!b)
        b = &empty;
    for (;; ++a, ++b) {
        const char16_t x = map(*a), y = map(*b);
        // Orders by unit value, so a string that ends first sorts first: its 0 is below every
        // other unit.
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}
} // namespace

int u16Compare(const char16_t* a, const char16_t* b)
{
    return compareWith(a, b, [](char16_t c) { return c; });
}

int u16CompareNoCase(const char16_t* a, const char16_t* b)
{
    return compareWith(a, b, [](char16_t c) { return asciiLower(c); });
}

} // namespace qb::text
