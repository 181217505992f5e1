// The complete string class: queries, searches and copies of a view.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Units.h"
#include "sdk/base/String.h"

namespace qb::extension::detail {

// Gives the text as UTF-16 whatever its width. 8-bit text that the system code page cannot convert
// comes out empty, so a caller cannot tell it from an empty text.
std::u16string wideCopy(const Kolvarden::ConstString& s)
{
    Units u = unitsOf(s);
    if (u.wide)
        return std::u16string(static_cast<const char16*>(u.data), size_t(u.length));
    std::u16string out;
    if (u.length > 0
        && !Kolvarden::codePageConversions().toUtf16(
            static_cast<const char8*>(u.data), u.length, Kolvarden::kSystemCodePage, out))
        out.clear();
    return out;
}

} // namespace qb::extension::detail

namespace Kolvarden {

using namespace qb::extension::detail;

namespace {

// Both texts in one width: as they are when the widths agree, else both as UTF-16.
struct Pair {
    // These own the converted text that a and b then point into, so a Pair must not be copied;
    // without conversion a and b point into the arguments, which must outlive it.
    std::u16string keepA, keepB;
    Units a, b;
    Pair(const ConstString& x, const ConstString& y)
        : a(unitsOf(x))
        , b(unitsOf(y))
    {
        if (a.wide != b.wide) {
            keepA = wideCopy(x);
            keepB = wideCopy(y);
            a = unitsOf(keepA);
            b = unitsOf(keepB);
        }
    }
};

// Compares runs of digits by value without building a number, so long runs do not overflow: file9
// sorts before file10 because one significant digit is fewer than two. Null sorts before any text,
// even an empty one.
template <class T> int32 naturalCompareOf(const T* a, const T* b, bool caseSensitive)
{
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    auto digit = [](T c) { return c >= T('0') && c <= T('9'); };
    // Unsigned, so that bytes from 0x80 up sort after ASCII where char is signed.
    auto unit = [](T c) { return uint32(std::make_unsigned_t<T>(c)); };
    while (*a && *b) {
        if (digit(*a) && digit(*b)) {
            const T* ra = a;
            const T* rb = b;
            while (*ra == T('0'))
                ++ra;
            while (*rb == T('0'))
                ++rb;
            int32 zerosA = int32(ra - a), zerosB = int32(rb - b);
            int32 la = 0, lb = 0;
            while (digit(ra[la]))
                ++la;
            while (digit(rb[lb]))
                ++lb;
            if (la != lb)
                return la < lb ? -1 : 1;
            for (int32 k = 0; k < la; ++k)
                if (ra[k] != rb[k])
                    return ra[k] < rb[k] ? -1 : 1;
            // Equal values: fewer leading zeros sort first, and this settles the result whatever
            // follows, so a7z comes before a07b.
            if (zerosA != zerosB)
                return zerosA < zerosB ? -1 : 1;
            a = ra + la;
            b = rb + lb;
            continue;
        }
        T ca = *a, cb = *b;
        if (!caseSensitive) {
            ca = ConstString::toUpper(ca);
            cb = ConstString::toUpper(cb);
        }
        if (ca != cb)
            return unit(ca) < unit(cb) ? -1 : 1;
        ++a;
        ++b;
    }
    return *a ? 1 : *b ? -1 : 0;
}

// Reducing at each step keeps h below tableSize, so h * 64 cannot overflow 64 bits. For "ab" and
// size 100: 97, then 97 * 64 + 98 = 6306, which leaves 6. Size 0 is caught first, as the remainder
// would divide by zero.
template <class T> uint32 hashOf(const T* text, uint32 tableSize)
{
    if (!text || tableSize == 0)
        return 0;
    uint64 h = 0;
    for (; *text; ++text)
        h = (h * 64 + std::make_unsigned_t<T>(*text)) % tableSize;
    return uint32(h);
}

} // namespace

// A view into the buffer of other, not a copy, so other must outlive it unchanged. An offset
// outside the text leaves an empty view that still has the width of other.
ConstString::ConstString(const ConstString& other, int32 offset)
{
    Units u = unitsOf(other);
    setWide(u.wide);
    if (offset < 0 || offset >= u.length)
        return;
    buffer_
        = const_cast<void*>(u.wide ? static_cast<const void*>(static_cast<const char16*>(u.data) + offset)
                                   : static_cast<const void*>(static_cast<const char8*>(u.data) + offset));
    setLength(u.length - offset);
}

// Points at the variant's text without copying it. Another type, or a null text, sets nothing
// here.
ConstString::ConstString(const FVariant& value)
{
    if (value.is(FVariant::kString8) && value.string8) {
        buffer_ = const_cast<char8*>(value.string8);
        setLength(int32(strnlen(value.string8, kLengthMask)));
    } else if (value.is(FVariant::kString16) && value.string16) {
        buffer_ = const_cast<char16*>(value.string16);
        setWide(true);
        setLength(strlen16(value.string16));
    }
}

bool ConstString::isDigit(int32 index) const
{
    Units u = unitsOf(*this);
    return index >= 0 && index < u.length && u.at(index) >= '0' && u.at(index) <= '9';
}

bool ConstString::isAsciiString() const
{
    Units u = unitsOf(*this);
    for (int32 i = 0; i < u.length; ++i)
        if (u.at(i) >= 128)
            return false;
    return true;
}

bool ConstString::isNormalized(int32 form) const
{
    if (!isWide() || form != kUnicodeNormC)
        return false;
    String composed(*this);
    return composed.normalize(form) && composed.length() == length();
}

// The run must have exactly width digits when width is not 0: abc042 gives 3 for width 0 or 3, and
// -1 for width 2.
int32 ConstString::getTrailingNumberIndex(uint32 width) const
{
    int32 n = length();
    int32 i = n;
    while (i > 0 && isDigit(i - 1))
        --i;
    int32 digits = n - i;
    if (digits == 0 || (width > 0 && uint32(digits) != width))
        return -1;
    return i;
}

int64 ConstString::getTrailingNumber(int64 fallback) const
{
    int32 i = getTrailingNumberIndex();
    int64 value = 0;
    return i >= 0 && scanInt64(value, i, false) ? value : fallback;
}

int32 ConstString::findFirst(char16 c, int32 start, CompareMode mode, int32 end) const
{
    return findChar(start, c, mode, end);
}

int32 ConstString::findLast(char16 c, int32 start, CompareMode mode) const
{
    Units u = unitsOf(*this);
    uint32 want = c;
    if (!u.wide) {
        char8 byte = 0;
        // A character the system code page lacks cannot occur in 8-bit text.
        if (!toSystemChar(c, byte))
            return -1;
        want = static_cast<unsigned char>(byte);
    }
    want = fold(want, mode);
    // A start outside the text means its last character; in an empty text this is -1 and the loop
    // does not run.
    int32 from = start < 0 || start >= u.length ? u.length - 1 : start;
    for (int32 i = from; i >= 0; --i)
        if (fold(u.at(i), mode) == want)
            return i;
    return -1;
}

int32 ConstString::countOccurrences(char16 c, int32 start, CompareMode mode) const
{
    int32 n = 0;
    for (int32 i = findFirst(c, start, mode); i >= 0; i = findFirst(c, i + 1, mode))
        ++n;
    return n;
}

// end is the last index a match may cover, not where it may begin: bc in abcabc from 2 is found at
// 4 with end 5, but not with end 4. An empty search text is never found.
int32 ConstString::findString(
    const ConstString& other, int32 start, int32 otherLength, CompareMode mode, int32 end) const
{
    Pair p(*this, other);
    int32 n = otherLength < 0 ? p.b.length : std::min(otherLength, p.b.length);
    if (n == 0)
        return -1;
    int32 limit = end >= 0 ? std::min(end + 1, p.a.length) : p.a.length;
    for (int32 i = std::max(start, 0); i + n <= limit; ++i) {
        int32 k = 0;
        while (k < n && fold(p.a.at(i + k), mode) == fold(p.b.at(k), mode))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

// An empty text on either side gives false, so no text starts with the empty one.
bool ConstString::startsWith(const ConstString& other, CompareMode mode) const
{
    Pair p(*this, other);
    if (p.a.length == 0 || p.b.length == 0 || p.b.length > p.a.length)
        return false;
    for (int32 k = 0; k < p.b.length; ++k)
        if (fold(p.a.at(k), mode) != fold(p.b.at(k), mode))
            return false;
    return true;
}

bool ConstString::endsWith(const ConstString& other, CompareMode mode) const
{
    Pair p(*this, other);
    if (p.a.length == 0 || p.b.length == 0 || p.b.length > p.a.length)
        return false;
    int32 offset = p.a.length - p.b.length;
    for (int32 k = 0; k < p.b.length; ++k)
        if (fold(p.a.at(offset + k), mode) != fold(p.b.at(k), mode))
            return false;
    return true;
}

// Equal texts give their length, and a text that begins the other gives the shorter length; abc
// and abd give 2.
int32 ConstString::getFirstDifferent(const ConstString& other, CompareMode mode) const
{
    Pair p(*this, other);
    int32 n = std::min(p.a.length, p.b.length);
    int32 i = 0;
    while (i < n && fold(p.a.at(i), mode) == fold(p.b.at(i), mode))
        ++i;
    return i;
}

int32 ConstString::naturalCompare(const char8* a, const char8* b, bool caseSensitive)
{
    return naturalCompareOf(a, b, caseSensitive);
}

int32 ConstString::naturalCompare(const char16* a, const char16* b, bool caseSensitive)
{
    return naturalCompareOf(a, b, caseSensitive);
}

uint32 ConstString::hash(const char8* text, uint32 tableSize)
{
    return hashOf(text, tableSize);
}

uint32 ConstString::hash(const char16* text, uint32 tableSize)
{
    return hashOf(text, tableSize);
}

// start may equal the length, which gives an empty text. A start out of range empties target but
// still gives it this text's width.
void ConstString::extract(String& target, int32 start, int32 count) const
{
    Units u = unitsOf(*this);
    if (start < 0 || start > u.length) {
        target.resize(0, u.wide);
        return;
    }
    // Limiting count to what remains avoids start + count, which could overflow.
    int32 n = count < 0 ? u.length - start : std::min(count, u.length - start);
    if (u.wide)
        target.assignWide(static_cast<const char16*>(u.data) + start, n, false);
    else
        target.assignNarrow(static_cast<const char8*>(u.data) + start, n, false);
}

int32 ConstString::copyTo8(char8* buffer, int32 capacity, int32 start, int32 count) const
{
    return String(*this).copyNarrowTo(buffer, capacity, start, count);
}

int32 ConstString::copyTo16(char16* buffer, int32 capacity, int32 start, int32 count) const
{
    return String(*this).copyWideTo(buffer, capacity, start, count);
}

// Byte 0 holds the length, so at most 255 bytes of text fit and the rest is cut; no terminator is
// written.
void ConstString::toPascalString(uint8 (&buffer)[256]) const
{
    String copy(*this);
    const char8* text = copy.narrowText();
    size_t n = std::min<size_t>(std::strlen(text), 255);
    buffer[0] = uint8(n);
    std::memcpy(buffer + 1, text, n);
}

void ConstString::toVariant(FVariant& value) const
{
    value = FVariant {};
    if (isWide()) {
        value.type = FVariant::kString16;
        // Only the pointer is stored, so the variant is good until this text changes or goes.
        value.string16 = wideText();
    } else {
        value.type = FVariant::kString8;
        value.string8 = narrowText();
    }
}

} // namespace Kolvarden
