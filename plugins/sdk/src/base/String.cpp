/*
 * Owns text in one heap buffer that is either 8-bit or 16-bit, and converts between the two
 * through a replaceable pair of code-page functions. Asking for the other width converts the
 * string in place, even through const accessors, so pointers handed out earlier become invalid.
 * Assignments copy the source, call resize, fill the buffer and then set the length, since resize
 * leaves a non-zero length to its caller. Comparison and search read the stored text through a
 * View and leave the string unconverted.
 */
#include "sdk/base/String.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TextCodec.h"
#include "sdk/base/CodePage.h"

namespace Kolvarden {

namespace {

// The built-in pair treats the system code page as UTF-8 and fails for every page but these two.
bool utf8ToUtf16(const char8* text, int32 length, uint32 codePage, std::u16string& out)
{
    return (codePage == kSystemCodePage || codePage == kUtf8CodePage)
        && text::utf8ToUtf16(std::string_view(text, size_t(length)), out);
}

bool utf16ToUtf8(const char16* text, int32 length, uint32 codePage, std::string& out)
{
    return (codePage == kSystemCodePage || codePage == kUtf8CodePage)
        && text::utf16ToUtf8(std::u16string_view(text, size_t(length)), out);
}

// Units up to the terminator, never looking past a count that is not negative: a counted
// text need not be terminated within its count.
template <class C> int32 terminatedLength(const C* text, int32 count)
{
    // A negative count means up to the terminator, within kLengthMask. A count of 5 over "ab", a
    // zero and "cd" gives 2.
    const auto limit
        = int32(count >= 0 ? std::min(uint32(count), ConstString::kLengthMask) : ConstString::kLengthMask);
    int32 n = 0;
    while (text && n < limit && text[n])
        ++n;
    return n;
}

constexpr CodePageConversions kUtf8Conversions { utf8ToUtf16, utf16ToUtf8 };
std::atomic<const CodePageConversions*> gConversions { &kUtf8Conversions };

// A read-only view of either width, for comparisons.
struct View {
    const void* data;
    bool wide;
    int32 length;
    uint32 at(int32 i) const
    {
        // Bytes are read as unsigned, so 0xE9 compares as 233 and sorts after ASCII instead of
        // before it.
        return wide ? uint32(static_cast<const char16*>(data)[i])
                    : uint32(static_cast<const unsigned char*>(data)[i]);
    }
};

View viewOf(const ConstString& s)
{
    const void* raw = s.rawBuffer();
    if (s.isWide())
        return { raw ? raw : u"", true, raw ? s.length() : 0 };
    return { raw ? raw : "", false, raw ? s.length() : 0 };
}

uint32 lowerUnit(uint32 c)
{
    // Only A to Z are folded; accented letters keep their case in a case-insensitive comparison.
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Returns -1, 0 or 1. A count of 0 is equal whatever the texts, an empty text sorts before any
// other, and a negative count compares everything.
int32 compareViews(View a, View b, int32 count, int32 mode)
{
    if (count == 0)
        return 0;
    if (b.length == 0)
        return a.length == 0 ? 0 : 1;
    if (a.length == 0)
        return -1;
    // These hold the widened text that a and b may point into, so they must live until the loop
    // ends.
    std::u16string wa, wb;
    // Mixed widths compare as 16-bit text.
    auto widen = [](View v, std::u16string& keep) {
        if (v.wide)
            return v;
        // Text that cannot be converted is compared as if it were empty.
        if (!codePageConversions().toUtf16(
                static_cast<const char8*>(v.data), v.length, kSystemCodePage, keep))
            keep.clear();
        return View { keep.c_str(), true, int32(keep.size()) };
    };
    if (a.wide != b.wide) {
        a = widen(a, wa);
        b = widen(b, wb);
    }
    int32 limit = count < 0 ? std::max(a.length, b.length) : count;
    for (int32 i = 0; i < limit; ++i) {
        // Units past the end read as 0, so a prefix sorts first: "ab" against "abc" meets 0 and
        // 'c' at index 2 and gives -1.
        uint32 ca = i < a.length ? a.at(i) : 0;
        uint32 cb = i < b.length ? b.at(i) : 0;
        if (mode != ConstString::kCaseSensitive) {
            ca = lowerUnit(ca);
            cb = lowerUnit(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both units are 0 here, so the texts end together or share an embedded zero; nothing
        // after it is compared.
        if (ca == 0)
            break;
    }
    return 0;
}

} // namespace

bool toSystemChar(char16 c, char8& out)
{
    std::string bytes;
    // Only a character that becomes exactly one byte passes. With the built-in UTF-8 pair that
    // means ASCII, since an accented letter takes two bytes.
    if (!codePageConversions().fromUtf16(&c, 1, kSystemCodePage, bytes) || bytes.size() != 1)
        return false;
    // A replacement character stands for a character the code page lacks.
    if (bytes[0] == '?' && c != u'?')
        return false;
    out = bytes[0];
    return true;
}

bool fromSystemChar(char8 c, char16& out)
{
    std::u16string wide;
    if (!codePageConversions().toUtf16(&c, 1, kSystemCodePage, wide) || wide.size() != 1)
        return false;
    out = wide[0];
    return true;
}

const CodePageConversions& codePageConversions()
{
    return *gConversions.load();
}

void setCodePageConversions(const CodePageConversions* conversions)
{
    // The table is kept by pointer, so it must stay alive while it is set. Null brings back the
    // built-in UTF-8 pair.
    gConversions.store(conversions ? conversions : &kUtf8Conversions);
}

String::String()
{
    // An empty string still has a width: this one is 16-bit, so setChar on it stores 16-bit units.
    setWide(true);
}

String::String(const char8* text, int32 count, bool terminated)
{
    if (text)
        assignNarrow(text, count, terminated);
}

String::String(const char16* text, int32 count, bool terminated)
{
    setWide(true);
    if (text)
        assignWide(text, count, terminated);
}

String::String(const ConstString& other)
{
    setWide(other.isWide());
    assign(other);
}

// The base is built empty rather than copied, because a copied buffer_ would be freed by both
// strings.
String::String(const String& other)
    : ConstString()
{
    setWide(other.isWide());
    assign(other);
}

String::~String()
{
    freeBuffer();
}

void String::freeBuffer()
{
    std::free(buffer_);
    buffer_ = nullptr;
    bytes_ = 0;
}

const char8* String::narrowText() const
{
    // Converts this object despite the const, so calls on one String must not overlap between
    // threads. If the conversion fails the text stays wide and the base call answers "".
    if (isWide())
        const_cast<String*>(this)->toMultiByte();
    return ConstString::narrowText();
}

const char16* String::wideText() const
{
    if (!isWide())
        const_cast<String*>(this)->toWideString();
    return ConstString::wideText();
}

char8 String::charAt8(int32 index) const
{
    // The conversion comes first, so the index counts bytes of the converted text, not the
    // characters of the 16-bit one.
    narrowText();
    return ConstString::charAt8(index);
}

char16 String::charAt16(int32 index) const
{
    wideText();
    return ConstString::charAt16(index);
}

// With `terminated`, count is only an upper limit and the text ends at its first zero. Without it
// exactly count bytes are taken, zeros included, and a negative count changes nothing.
String& String::assignNarrow(const char8* text, int32 count, bool terminated)
{
    if (text == buffer_ && text)
        return *this;
    int32 n;
    if (terminated) {
        n = terminatedLength(text, count);
    } else {
        if (count < 0 || (!text && count > 0))
            return *this;
        n = count;
    }
    // The source may live in our own buffer.
    std::string copy(text ? text : "", size_t(n));
    if (!resize(n, false))
        return *this;
    // For n of 0 resize has freed the buffer, so there is nothing to copy into.
    if (n > 0)
        std::memcpy(buffer_, copy.data(), size_t(n));
    setLength(n);
    return *this;
}

String& String::assignWide(const char16* text, int32 count, bool terminated)
{
    if (text == buffer_ && text)
        return *this;
    int32 n;
    if (terminated) {
        n = terminatedLength(text, count);
    } else {
        if (count < 0 || (!text && count > 0))
            return *this;
        n = count;
    }
    std::u16string copy(text ? text : u"", size_t(n));
    if (!resize(n, true))
        return *this;
    if (n > 0)
        std::memcpy(buffer_, copy.data(), size_t(n) * sizeof(char16));
    setLength(n);
    return *this;
}

String& String::assign(const ConstString& other, int32 count)
{
    // The source's own length is the limit, but the copy still ends at the first zero inside it.
    if (count < 0)
        count = other.length();
    if (other.isWide())
        return assignWide(other.wideText(), count, true);
    return assignNarrow(other.narrowText(), count, true);
}

// Sets capacity, width and end terminator, but the length only for 0; otherwise the caller sets
// it. Existing units are not converted when the width changes. If memory runs out it returns false
// with buffer, width and length as they were.
bool String::resize(int32 newLength, bool wide, bool fill)
{
    if (newLength < 0)
        return false;
    if (newLength == 0) {
        freeBuffer();
        setWide(wide);
        setLength(0);
        return true;
    }
    size_t unit = wide ? sizeof(char16) : 1;
    // The extra unit is the terminator: 5 wide units take (5 + 1) * 2 = 12 bytes.
    int32 newBytes = int32((size_t(newLength) + 1) * unit);
    bool fresh = buffer_ == nullptr;
    if (fresh || newBytes != bytes_) {
        void* p = std::realloc(buffer_, size_t(newBytes));
        if (!p)
            return false;
        buffer_ = p;
        bytes_ = newBytes;
    }
    setWide(wide);
    auto put = [&](int32 i, char16 c) {
        if (wide)
            static_cast<char16*>(buffer_)[i] = c;
        else
            static_cast<char8*>(buffer_)[i] = char8(c);
    };
    // A new buffer holds garbage, so it is made to read as empty until the caller fills it.
    if (fresh)
        put(0, 0);
    put(newLength, 0);
    int32 old = length();
    // Padding starts on the old terminator, which would otherwise end the text before the new
    // units.
    if (fill && old < newLength)
        for (int32 i = old; i < newLength; ++i)
            put(i, u' ');
    return true;
}

void String::updateLength()
{
    if (!buffer_)
        setLength(0);
    else if (isWide())
        setLength(strlen16(static_cast<char16*>(buffer_)));
    else
        setLength(int32(strnlen(static_cast<char8*>(buffer_), size_t(bytes_))));
}

bool String::setChar(int32 index, char16 c)
{
    if (index < 0)
        return false;
    // The terminator already stands at this position.
    if (c == 0 && index == length())
        return true;
    // Checked before any growth, so a character that does not fit in one byte leaves the string
    // unchanged.
    char8 byte = 0;
    if (!isWide() && !toSystemChar(c, byte))
        return false; // no single byte in the 8-bit code page
    if (index >= length()) {
        // Writing past the end pads with spaces: 'x' at index 4 of "ab" grows it to 5 units, "ab"
        // plus two spaces plus 'x'. A zero there needs no unit of its own, so the string grows to
        // 4.
        int32 grown = c == 0 ? index : index + 1;
        if (!resize(grown, isWide(), true))
            return false;
        setLength(grown);
        if (c == 0)
            return true;
    }
    if (isWide())
        static_cast<char16*>(buffer_)[index] = c;
    else
        static_cast<char8*>(buffer_)[index] = byte;
    // A zero inside the text cuts it there: index 2 of "abcd" leaves "ab".
    if (c == 0)
        updateLength();
    return true;
}

String& String::format(const char8* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return *this;
}

String& String::vformat(const char8* fmt, va_list args)
{
    // Output is cut at 4095 characters plus the terminator. As it is built here first, an argument
    // may point into this string's own text.
    char buffer[4096];
    {
        text::CLocaleScope cLocale;
        int n = std::vsnprintf(buffer, sizeof buffer, fmt ? fmt : "", args);
        if (n < 0)
            buffer[0] = 0;
    }
    return assignNarrow(buffer);
}

// The old buffer is replaced only after both the conversion and the allocation succeed, so on
// false the 8-bit text is intact.
bool String::toWideString(uint32 codePage)
{
    if (isWide())
        return true;
    if (!buffer_ || length() == 0) {
        freeBuffer();
        setWide(true);
        setLength(0);
        return true;
    }
    std::u16string wide;
    if (!codePageConversions().toUtf16(static_cast<char8*>(buffer_), length(), codePage, wide))
        return false;
    auto* fresh = static_cast<char16*>(std::malloc((wide.size() + 1) * sizeof(char16)));
    if (!fresh)
        return false;
    std::memcpy(fresh, wide.c_str(), (wide.size() + 1) * sizeof(char16));
    freeBuffer();
    buffer_ = fresh;
    bytes_ = int32((wide.size() + 1) * sizeof(char16));
    setWide(true);
    // Counts up to the first zero, so a zero embedded in the converted text shortens the length.
    updateLength();
    return true;
}

// The page used is not recorded; to read the result back, the caller must give toWideString the
// same page. If converting 8-bit text to another page fails at the second step, the string stays
// 16-bit.
bool String::toMultiByte(uint32 codePage)
{
    if (!isWide()) {
        // 8-bit text is in the system code page; another code page goes through UTF-16.
        if (codePage == kSystemCodePage)
            return true;
        if (!toWideString(kSystemCodePage))
            return false;
    }
    if (!buffer_ || length() == 0) {
        freeBuffer();
        setWide(false);
        setLength(0);
        return true;
    }
    std::string narrow;
    if (!codePageConversions().fromUtf16(static_cast<char16*>(buffer_), length(), codePage, narrow))
        return false;
    auto* fresh = static_cast<char8*>(std::malloc(narrow.size() + 1));
    if (!fresh)
        return false;
    std::memcpy(fresh, narrow.c_str(), narrow.size() + 1);
    freeBuffer();
    buffer_ = fresh;
    bytes_ = int32(narrow.size() + 1);
    setWide(false);
    updateLength();
    return true;
}

int32 String::copyNarrowTo(char8* dest, int32 capacity, int32 start, int32 count) const
{
    if (!dest || capacity <= 0)
        return 0;
    // The conversion happens in a copy, so this string keeps its width and its pointers. start and
    // count therefore refer to bytes of the 8-bit form.
    String copy(*this);
    const char8* src = copy.narrowText();
    int32 len = int32(std::strlen(src));
    dest[0] = 0;
    if (start < 0 || start >= len)
        return 0;
    int32 n = len - start;
    if (count >= 0 && count < n)
        n = count;
    // One place is kept for the terminator: "hello" from start 1 into a capacity of 4 has 4 bytes
    // left, copies 3 and gives "ell".
    n = std::min(n, capacity - 1);
    std::memcpy(dest, src + start, size_t(n));
    dest[n] = 0;
    return n;
}

int32 String::copyWideTo(char16* dest, int32 capacity, int32 start, int32 count) const
{
    if (!dest || capacity <= 0)
        return 0;
    String copy(*this);
    const char16* src = copy.wideText();
    int32 len = strlen16(src);
    dest[0] = 0;
    if (start < 0 || start >= len)
        return 0;
    int32 n = len - start;
    if (count >= 0 && count < n)
        n = count;
    n = std::min(n, capacity - 1);
    std::memcpy(dest, src + start, size_t(n) * sizeof(char16));
    dest[n] = 0;
    return n;
}

int32 ConstString::compare(const ConstString& other, int32 count, int32 mode) const
{
    return compareViews(viewOf(*this), viewOf(other), count, mode);
}

int32 ConstString::compareAt(int32 start, const ConstString& other, int32 count, int32 mode) const
{
    // A start at or past the end gives -1, even when the other text is empty too.
    if (start < 0 || start >= length())
        return -1;
    View v = viewOf(*this);
    // The pointer must advance in units of the stored width, and the length shrinks with it: start
    // 2 in "abcd" compares "cd".
    v.data = v.wide ? static_cast<const void*>(static_cast<const char16*>(v.data) + start)
                    : static_cast<const void*>(static_cast<const char8*>(v.data) + start);
    v.length -= start;
    return compareViews(v, viewOf(other), count, mode);
}

int32 ConstString::findChar(int32 start, char16 c, int32 mode, int32 end) const
{
    View v = viewOf(*this);
    uint32 want = c;
    // In 8-bit text the search is for a byte; a character without a single-byte form cannot be
    // found.
    if (!v.wide) {
        char8 byte = 0;
        if (!toSystemChar(c, byte))
            return -1;
        want = static_cast<unsigned char>(byte);
    }
    // `end` is inclusive. A negative or too large one means the last unit, and for empty text that
    // is -1, so the loop does not run.
    int32 last = end < 0 || end >= v.length ? v.length - 1 : end;
    if (mode != kCaseSensitive)
        want = lowerUnit(want);
    for (int32 i = std::max(start, 0); i <= last; ++i) {
        uint32 have = mode != kCaseSensitive ? lowerUnit(v.at(i)) : v.at(i);
        if (have == want)
            return i;
    }
    return -1;
}

// Tries to read a number at offset and, with scanToEnd, at each later position until one parses:
// "abc12" from 0 fails three times and then gives 12. When nothing parses, value is left
// untouched.
bool String::parseDouble(double& value, int32 offset, bool scanToEnd) const
{
    if (!buffer_ || length() == 0 || offset < 0 || offset >= length())
        return false;
    String copy(*this);
    // The first comma from offset on becomes a point in the copy, so "1,5" reads as 1.5.
    int32 comma = copy.findChar(offset, u',');
    if (comma >= 0)
        copy.setChar(comma, u'.');
    if (!copy.toMultiByte())
        return false;
    const char8* s = copy.narrowText();
    int32 len = int32(std::strlen(s));
    for (int32 i = offset; i < len; ++i) {
        char* endp = nullptr;
        double v = strtod_l(s + i, &endp, text::cLocale());
        // strtod_l leaves endp at the start when it found no number, which tells a failure from a
        // parsed 0.
        if (endp != s + i) {
            value = v;
            return true;
        }
        if (!scanToEnd)
            break;
    }
    return false;
}

char8 String::toLower8(char8 c)
{
    return c >= 'A' && c <= 'Z' ? char8(c + 32) : c;
}
char16 String::toLower16(char16 c)
{
    return c >= u'A' && c <= u'Z' ? char16(c + 32) : c;
}

} // namespace Kolvarden
