// The complete string class: editing. Each change reallocates the buffer at most once;
// a change that cannot allocate or convert leaves the string as it was.

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Units.h"
#include "sdk/base/String.h"
#include "text/Utf.h"

namespace Kolvarden {

using namespace qb::extension::detail;

namespace {

// A text in the width of the string it goes into: its units and their count.
struct Piece {
    std::u16string wide;
    std::string narrow;
    // False when 8-bit text could not be converted to UTF-16; splice() then stops before it moves
    // anything.
    bool ok = true;

    Piece(const ConstString& text, int32 count, bool toWide)
    {
        Units u = unitsOf(text);
        // A negative count means the whole text, and one that is too large is cut to its length.
        int32 n = count < 0 ? u.length : std::min(count, u.length);
        if (toWide) {
            if (u.wide)
                wide.assign(static_cast<const char16*>(u.data), size_t(n));
            else
                ok = n == 0
                    || codePageConversions().toUtf16(
                        static_cast<const char8*>(u.data), n, kSystemCodePage, wide);
        } else {
            narrow.assign(static_cast<const char8*>(u.data), size_t(n)); // callers make both 8-bit
        }
    }
    const void* data(bool toWide) const
    {
        return toWide ? static_cast<const void*>(wide.data()) : static_cast<const void*>(narrow.data());
    }
    int32 size(bool toWide) const { return int32(toWide ? wide.size() : narrow.size()); }
};

// The characters a set names, as units of the given width.
std::u16string setUnits(const ConstString& set, bool wide)
{
    Units u = unitsOf(set);
    std::u16string out;
    if (wide) {
        out = wideCopy(set);
    } else if (!u.wide) {
        for (int32 i = 0; i < u.length; ++i)
            out.push_back(char16(u.at(i)));
    } else {
        for (int32 i = 0; i < u.length; ++i) {
            char8 byte = 0;
            // A character with no byte in the system code page is left out, since no 8-bit text
            // can contain it. The cast through unsigned char makes byte 0xE9 the unit 0x00E9; a
            // signed char would give 0xFFE9.
            if (toSystemChar(char16(u.at(i)), byte))
                out.push_back(char16(static_cast<unsigned char>(byte)));
        }
    }
    return out;
}

bool inGroup(uint32 unit, bool wide, String::CharGroup group)
{
    switch (group) {
    case String::kSpace:
        return wide ? ConstString::isCharSpace(char16(unit)) : ConstString::isCharSpace(char8(unit));
    case String::kNotAlphaNum:
        return !(wide ? ConstString::isCharAlphaNum(char16(unit)) : ConstString::isCharAlphaNum(char8(unit)));
    case String::kNotAlpha:
        return !(wide ? ConstString::isCharAlpha(char16(unit)) : ConstString::isCharAlpha(char8(unit)));
    }
    return false;
}

} // namespace

String::String(const FVariant& value)
    : String(ConstString(value))
{
    // Only a text value decides the width by its own type; a string made from anything else is
    // UTF-16.
    if (!value.is(FVariant::kString8) && !value.is(FVariant::kString16))
        setWide(true);
}

bool String::assignUtf8(const char8* text)
{
    // The bytes are first stored as 8-bit text; only the next step reads them as UTF-8 and widens
    // the string.
    assignNarrow(text);
    return toWideString(kUtf8CodePage);
}

// The string owns text from here on. No length is passed, so it has to come from the text, which
// must end in a zero.
void String::adopt(void* text, bool wide)
{
    freeBuffer();
    buffer_ = text;
    setWide(wide);
    updateLength();
    // The terminator counts too: three UTF-16 characters take (3 + 1) * 2 = 8 bytes.
    bytes_ = text ? int32((size_t(length()) + 1) * (wide ? sizeof(char16) : 1)) : 0;
}

String& String::fromPascalString(const uint8* text)
{
    if (!text)
        return assignNarrow("");
    // The first byte is the count and the characters follow it: 3, 'a', 'b', 'c' gives "abc".
    return assignNarrow(reinterpret_cast<const char8*>(text + 1), text[0], false);
}

String& String::fromVariant(const FVariant& value)
{
    if (value.is(FVariant::kString8) || value.is(FVariant::kString16))
        return assign(ConstString(value));
    if (value.is(FVariant::kInteger))
        return printInt64(value.intValue);
    if (value.is(FVariant::kFloat))
        return printFloat(value.floatValue);
    // A value of any other type empties the string but keeps its width.
    resize(0, isWide());
    return *this;
}

String& String::fill(char8 c, int32 count)
{
    // A negative count acts as 0. Characters and length are written only once the buffer has its
    // new size.
    if (resize(std::max(count, 0), false)) {
        if (count > 0)
            std::memset(buffer_, c, size_t(count));
        setLength(std::max(count, 0));
    }
    return *this;
}

String& String::fill(char16 c, int32 count)
{
    if (resize(std::max(count, 0), true)) {
        if (count > 0)
            std::fill_n(static_cast<char16*>(buffer_), count, c);
        setLength(std::max(count, 0));
    }
    return *this;
}

// append(), insertAt() and remove() all come through here and share the clamping in splice(). The
// string is returned for chaining, so the result of splice() is dropped.
String& String::replace(int32 index, int32 count, const ConstString& text, int32 textCount)
{
    splice(index, count, text, textCount);
    return *this;
}

// Replaces count characters at index with the first textCount characters of text. A count that is
// negative or runs past the end reaches to the end: in a text of 5, index 3 with count 10 replaces
// 2 characters. An index outside 0 to the length fails.
bool String::splice(int32 index, int32 count, const ConstString& text, int32 textCount)
{
    int32 len = length();
    if (index < 0 || index > len)
        return false;
    if (count < 0 || count > len - index)
        count = len - index;
    int32 textLength = textCount < 0 ? text.length() : std::min(textCount, text.length());
    // An empty string takes the text as it is; 8-bit text joins UTF-16 text as UTF-16.
    if (len == 0) {
        if (textLength > 0)
            assign(text, textLength);
        // The call to assign() is not checked itself, so the resulting length tells whether it
        // worked.
        return length() == textLength;
    }
    if (!isWide() && text.isWide() && !toWideString())
        return false;
    // Read only now, because the step above may have turned the string into UTF-16.
    bool wide = isWide();
    // Being a copy, the piece stays intact even if text refers to this string's own buffer, which
    // is moved and resized below.
    Piece piece(text, textLength, wide);
    if (!piece.ok)
        return false;
    // Taken from the piece and not from textLength, since conversion to UTF-16 can change the
    // number of units.
    int32 n = piece.size(wide);
    int32 newLen = len - count + n;
    size_t unit = wide ? sizeof(char16) : 1;
    auto* base = static_cast<char8*>(buffer_);
    // Replacing 3 characters at index 1 of "abcdef" with one gives a new length of 6 - 3 + 1 = 4;
    // the tail "ef" moves from position 4 to 2.
    size_t tail = size_t(len - index - count) * unit;
    // Shrinking moves the tail before the buffer shrinks, growing after it grew.
    if (newLen < len)
        std::memmove(base + size_t(index + n) * unit, base + size_t(index + count) * unit, tail);
    if (!resize(newLen, wide)) {
        if (newLen < len) // the buffer kept its old size: move the tail back
            std::memmove(base + size_t(index + count) * unit, base + size_t(index + n) * unit, tail);
        return false;
    }
    // Fetched again because resize() may have moved the buffer.
    base = static_cast<char8*>(buffer_);
    if (newLen > len)
        std::memmove(base + size_t(index + n) * unit, base + size_t(index + count) * unit, tail);
    if (n > 0)
        std::memcpy(base + size_t(index) * unit, piece.data(wide), size_t(n) * unit);
    setLength(newLen);
    return true;
}

String& String::append(const ConstString& other, int32 count)
{
    return replace(length(), 0, other, count);
}

String& String::append(const char8* text, int32 count)
{
    return append(ConstString(text), count);
}

String& String::append(const char16* text, int32 count)
{
    return append(ConstString(text), count);
}

String& String::append(char8 c, int32 repeat)
{
    if (repeat <= 0)
        return *this;
    // A terminated run is built first, so the whole repeat goes in with a single splice.
    std::string run(size_t(repeat), c);
    return append(ConstString(run.c_str()), repeat);
}

String& String::append(char16 c, int32 repeat)
{
    if (repeat <= 0)
        return *this;
    std::u16string run(size_t(repeat), c);
    return append(ConstString(run.c_str()), repeat);
}

String& String::insertAt(int32 index, const ConstString& text, int32 count)
{
    return replace(index, 0, text, count);
}

String& String::insertAt(int32 index, const char8* text, int32 count)
{
    return insertAt(index, ConstString(text), count);
}

String& String::insertAt(int32 index, const char16* text, int32 count)
{
    return insertAt(index, ConstString(text), count);
}

int32 String::replaceAll(
    const ConstString& search, const ConstString& replacement, bool all, CompareMode mode)
{
    if (search.isEmpty())
        return 0;
    // Positions must be counted in one width.
    if (!isWide() && search.isWide() && !toWideString())
        return 0;
    // The length of a match in this string's units: for a UTF-16 string an 8-bit search text is
    // measured after conversion, which may change its size.
    const int32 searchLength = isWide() ? int32(wideCopy(search).size()) : search.length();
    int32 replaced = 0;
    for (int32 at = findString(search, 0, -1, mode); at >= 0;) {
        // The change in length shows how many units went in. With a 2-unit match at 4 replaced by
        // 3 units, the text grows by 1 and the search resumes at 4 + 1 + 2 = 7, so a replacement
        // that contains the search text is not matched again.
        int32 before = length();
        if (!splice(at, searchLength, replacement))
            break;
        ++replaced;
        if (!all)
            break;
        // Go on after the inserted replacement.
        at = findString(search, at + length() - before + searchLength, -1, mode);
    }
    return replaced;
}

bool String::removeAll(const ConstString& substring, CompareMode mode)
{
    return replaceAll(substring, ConstString(""), true, mode) > 0;
}

String& String::remove(int32 index, int32 count)
{
    return replace(index, count, ConstString(""));
}

bool String::trim(CharGroup group)
{
    Units u = unitsOf(*this);
    int32 first = 0, last = u.length;
    while (first < last && inGroup(u.at(first), u.wide, group))
        ++first;
    // Stops at first, so a text that lies wholly in the group leaves first equal to last and ends
    // up empty.
    while (last > first && inGroup(u.at(last - 1), u.wide, group))
        --last;
    if (first == 0 && last == u.length)
        return false;
    // The end is cut before the front, because cutting the front would shift last. For "  ab "
    // first is 2 and last is 4: the text becomes "  ab", then "ab".
    remove(last);
    remove(0, first);
    return true;
}

// Rebuilds the string from the units that keep accepts and returns whether any were dropped. The
// units are gathered in a separate buffer, so the assignment does not read from the one it
// replaces.
template <class Keep> bool String::keepOnly(const Keep& keep)
{
    Units u = unitsOf(*this);
    std::u16string kept;
    for (int32 i = 0; i < u.length; ++i)
        if (keep(u.at(i)))
            kept.push_back(char16(u.at(i)));
    if (int32(kept.size()) == u.length)
        return false;
    if (u.wide) {
        assignWide(kept.c_str(), int32(kept.size()), false);
    } else {
        // Each unit came from one byte of this string, so narrowing it gives that byte back.
        std::string bytes(kept.begin(), kept.end());
        assignNarrow(bytes.c_str(), int32(bytes.size()), false);
    }
    return true;
}

bool String::removeChars(CharGroup group)
{
    bool wide = isWide();
    return keepOnly([&](uint32 unit) { return !inGroup(unit, wide, group); });
}

bool String::removeChars(const char8* set)
{
    // The set is brought to this string's width once, so that keepOnly() can compare unit with
    // unit.
    std::u16string units = setUnits(ConstString(set), isWide());
    return keepOnly([&](uint32 unit) { return units.find(char16(unit)) == std::u16string::npos; });
}

bool String::removeChars(const char16* set)
{
    std::u16string units = setUnits(ConstString(set), isWide());
    return keepOnly([&](uint32 unit) { return units.find(char16(unit)) == std::u16string::npos; });
}

bool String::replaceChars(const char8* set, char8 replacement)
{
    // A replacement of 0 becomes a blank. Any other byte needs a UTF-16 form in the system code
    // page, or nothing is changed.
    char16 wide = u' ';
    if (replacement != 0 && !fromSystemChar(replacement, wide))
        return false;
    return replaceCharsOf(ConstString(set), wide);
}

bool String::replaceChars(const char16* set, char16 replacement)
{
    return replaceCharsOf(ConstString(set), replacement == 0 ? u' ' : replacement);
}

bool String::replaceCharsOf(const ConstString& set, char16 replacement)
{
    Units u = unitsOf(*this);
    char8 byte = 0;
    // In an 8-bit string the replacement must fit one byte. This is settled before the first
    // write, so a failure leaves the text untouched.
    if (!u.wide && !toSystemChar(replacement, byte))
        return false;
    std::u16string units = setUnits(set, u.wide);
    bool changed = false;
    for (int32 i = 0; i < u.length; ++i) {
        if (units.find(char16(u.at(i))) == std::u16string::npos)
            continue;
        // One unit takes the place of one unit, so the length and the buffer size stay valid.
        if (u.wide)
            static_cast<char16*>(buffer_)[i] = replacement;
        else
            static_cast<char8*>(buffer_)[i] = byte;
        changed = true;
    }
    return changed;
}

bool String::setChar8(int32 index, char8 c)
{
    if (!isWide()) {
        // The byte goes in as it is: an 8-bit text needs no conversion, also of bytes its code
        // page leaves undefined. The blank only makes room.
        if (c == 0 || !setChar(index, u' '))
            return c == 0 && setChar(index, 0);
        // buffer_ is read after setChar(), which may have had to replace the buffer to reach
        // index.
        static_cast<char8*>(buffer_)[index] = c;
        return true;
    }
    char16 wide = 0;
    return fromSystemChar(c, wide) && setChar(index, wide);
}

bool String::setChar16(int32 index, char16 c)
{
    return setChar(index, c);
}

String& String::toLower(int32 index)
{
    // Both arguments name the same overloaded function; the parameter types of mapCase() select
    // the 8-bit version first and the 16-bit one second.
    return mapCase(index, ConstString::toLower, ConstString::toLower);
}

String& String::toUpper(int32 index)
{
    return mapCase(index, ConstString::toUpper, ConstString::toUpper);
}

String& String::mapCase(int32 index, char8 (*narrow)(char8), char16 (*wide)(char16))
{
    int32 len = length();
    // A negative index maps the whole text, any other just that character. An index past the end
    // maps nothing: length 3 with index 5 gives the range 5 to 3, which is empty.
    int32 from = index < 0 ? 0 : index;
    int32 to = index < 0 ? len : std::min(index + 1, len);
    for (int32 i = from; i < to; ++i) {
        if (isWide())
            static_cast<char16*>(buffer_)[i] = wide(static_cast<char16*>(buffer_)[i]);
        else
            static_cast<char8*>(buffer_)[i] = narrow(static_cast<char8*>(buffer_)[i]);
    }
    return *this;
}

bool String::normalize(int32 form)
{
    if (!isWide() || form != kUnicodeNormC)
        return false;
    // The text goes through UTF-8 because g_utf8_normalize() works on that. The string is assigned
    // only after every conversion has worked.
    auto utf8 = qb::text::utf16ToUtf8Strict(std::u16string_view(wideText(), size_t(length())));
    if (!utf8)
        return false;
    // Composing can shorten the text: 'e' followed by U+0301 comes back as the single character
    // U+00E9.
    gchar* composed = g_utf8_normalize(utf8->data(), gssize(utf8->size()), G_NORMALIZE_NFC);
    if (!composed)
        return false;
    auto wide = qb::text::utf8ToUtf16Strict(composed);
    // Freed before the result is checked, so the failing path does not leak it.
    g_free(composed);
    if (!wide)
        return false;
    assignWide(wide->c_str(), int32(wide->size()), false);
    return true;
}

void String::swap(String& other)
{
    // Buffers, lengths and widths change places; each string keeps its unused top bit.
    constexpr uint32 kTextBits = kLengthMask | kWideBit;
    uint32 mine = word_ & kTextBits;
    word_ = (word_ & ~kTextBits) | (other.word_ & kTextBits);
    other.word_ = (other.word_ & ~kTextBits) | mine;
    std::swap(buffer_, other.buffer_);
    std::swap(bytes_, other.bytes_);
}

void String::take(String& other)
{
    // Taking from itself would free the very text it is meant to keep.
    if (&other == this)
        return;
    freeBuffer();
    swap(other);
    // The swap gave other this string's former length bits, which no text backs any more.
    other.setLength(0);
}

// Hands the buffer to the caller, who then has to free it, and leaves the string empty. The result
// is null when there was no buffer.
void* String::pass()
{
    void* p = std::exchange(buffer_, nullptr);
    bytes_ = 0;
    setLength(0);
    return p;
}

void String::toOwnedVariant(FVariant& value)
{
    // Reset first, so that a failed allocation below leaves a default value and not the previous
    // one.
    value = FVariant {};
    // The width is noted before pass() empties the string, as it decides the type of the value.
    bool wide = isWide();
    void* text = pass();
    if (!text) {
        // An empty text still belongs to the value, which frees it.
        text = std::calloc(1, wide ? sizeof(char16) : 1);
        if (!text)
            return;
    }
    value.type = uint16((wide ? FVariant::kString16 : FVariant::kString8) | FVariant::kOwned);
    if (wide)
        value.string16 = static_cast<const char16*>(text);
    else
        value.string8 = static_cast<const char8*>(text);
}

} // namespace Kolvarden
