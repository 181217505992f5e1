// The complete string class: formatting. Numbers are written in the C locale whatever
// locale the host set; output beyond 4096 characters is cut.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

#include "Units.h"
#include "sdk/base/String.h"

namespace Kolvarden {

using namespace qb::extension::detail;

namespace {

// The cap counts UTF-16 units. run() stops reading the format once it is reached and trims what
// the last piece added; emit() and text() hold one field's width to it as well, so a huge width
// never asks for a huge buffer.
constexpr size_t kFormatLimit = 4096;

// Puts the calling thread, and no other, into the C locale for as long as the object lives. The
// constructor keeps whatever uselocale() returned and the destructor hands it back, so the objects
// must be scoped around the formatting call.
class CLocale {
public:
    CLocale()
        : previous_(uselocale(locale()))
    {
    }
    ~CLocale() { uselocale(previous_); }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    static locale_t locale()
    {
        // Made once, on first use, and kept for the life of the process, since any thread may be
        // formatting under it.
        static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return loc;
    }
    locale_t previous_;
};

// One conversion of a UTF-16 format with its argument, as UTF-16; strings are padded and
// cut here, everything else goes through snprintf with the same flags, width and precision.
class WideFormatter {
public:
    // Works on its own copy of the list, because reading arguments advances it and the caller's
    // list must stay as it was. The copy needs the va_end in the destructor.
    explicit WideFormatter(va_list args) { va_copy(args_, args); }
    ~WideFormatter() { va_end(args_); }

    std::u16string run(const char16* format)
    {
        std::u16string out;
        const char16* p = format;
        // The size is tested between pieces only, so the last piece may overshoot: one character
        // followed by a field of 4096 gives 4097 units, which the resize below cuts back.
        while (*p && out.size() < kFormatLimit) {
            if (*p != u'%') {
                out.push_back(*p++);
                continue;
            }
            // spec stays on the percent sign while convert() moves p along. After a failure the
            // text from spec to p is copied and reading goes on at p, so "%5y" comes out
            // unchanged.
            const char16* spec = p++;
            if (*p == u'%') {
                out.push_back(u'%');
                ++p;
                continue;
            }
            if (!convert(p, out)) {
                // A broken conversion is copied as it stands.
                out.append(spec, size_t(p - spec));
            }
        }
        if (out.size() > kFormatLimit)
            out.resize(kFormatLimit);
        return out;
    }

private:
    bool convert(const char16*& p, std::u16string& out)
    {
        std::string spec = "%";
        bool left = false;
        // All flags go into the specification for snprintf; only '-' is also remembered, since
        // text() does its own padding.
        while (inSet(*p, "-+ #0")) {
            left = left || *p == u'-';
            spec.push_back(char(*p++));
        }
        int width = -1, precision = -1;
        if (!number(p, spec, width))
            return false;
        if (*p == u'.') {
            spec.push_back('.');
            ++p;
            // A point without digits means precision 0, as in C, so "%.s" takes no characters of
            // its text.
            precision = 0;
            if (!number(p, spec, precision))
                return false;
        }
        std::string length;
        while (inSet(*p, "hlLqjzt"))
            length.push_back(char(*p++));
        // I64 is the Windows runtime's spelling of a 64-bit length. The tests run left to right
        // and stop at the first mismatch, so nothing behind the terminator is read.
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            length = "ll";
            p += 3;
        }
        char16 conversion = *p;
        // Leaves p on the terminator, which lets run() copy the unfinished conversion and end its
        // loop there.
        if (!conversion)
            return false;
        ++p;
        switch (conversion) {
        case u'd':
        case u'i':
            return integer(spec, length, 'd', true, out);
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            return integer(spec, length, char(conversion), false, out);
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // The type named in va_arg has to be the one the caller passed, or every later
            // argument is read from the wrong place; so only "L" takes a long double.
            if (length == "L")
                return emit(spec + "L" + char(conversion), va_arg(args_, long double), out);
            return emit(spec + char(conversion), va_arg(args_, double), out);
        case u'c':
            // Characters arrive promoted to int. Just one branch of the choice runs, so one
            // argument is consumed; an 8-bit character goes through the system code page first.
            return text(std::u16string(
                            1, length == "l" ? char16(va_arg(args_, int)) : widen(char8(va_arg(args_, int)))),
                width, -1, left, out);
        // Even in a UTF-16 format a plain %s reads 8-bit text; %ls and %S read UTF-16.
        case u's':
            if (length == "l")
                return text(wide(va_arg(args_, const char16*)), width, precision, left, out);
            return text(wideCopy(ConstString(va_arg(args_, const char8*))), width, precision, left, out);
        case u'S':
            return text(wide(va_arg(args_, const char16*)), width, precision, left, out);
        case u'p':
            return emit(spec + "p", va_arg(args_, void*), out);
        case u'n':
            // Writing through an argument is never honoured.
            (void)va_arg(args_, void*);
            // The pointer has been taken off the list so that later conversions find their own
            // arguments, and returning true leaves the conversion out of the text.
            return true;
        default:
            return false;
        }
    }

    bool number(const char16*& p, std::string& spec, int& value)
    {
        // The star's value is read here, ahead of the argument it applies to, which is the order
        // callers pass them in. It is written out as digits: a width of -5 becomes "-5", which
        // snprintf reads as the '-' flag and width 5.
        if (*p == u'*') {
            ++p;
            value = va_arg(args_, int);
            spec += std::to_string(value);
            return true;
        }
        if (*p >= u'0' && *p <= u'9')
            value = 0;
        while (*p >= u'0' && *p <= u'9') {
            // Tested before the next digit is added, so value cannot overflow. For "%1234567d" it
            // stands at 123456 when the 7 is met; the conversion is refused and the whole of it
            // ends up in the output as plain text.
            if (value > 100000)
                return false;
            value = value * 10 + int(*p - u'0');
            spec.push_back(char(*p++));
        }
        return true;
    }

    // Reduces the length modifiers to the three argument sizes that va_arg must tell apart: long
    // long, long and int. The specification is rebuilt with the matching modifier, so an I64 or q
    // reaches snprintf as ll.
    bool integer(const std::string& spec, const std::string& length, char conversion, bool isSigned,
        std::u16string& out)
    {
        if (length == "ll" || length == "q" || length == "j")
            return isSigned ? emit(spec + "ll" + conversion, va_arg(args_, long long), out)
                            : emit(spec + "ll" + conversion, va_arg(args_, unsigned long long), out);
        if (length == "l" || length == "z" || length == "t")
            return isSigned ? emit(spec + "l" + conversion, va_arg(args_, long), out)
                            : emit(spec + "l" + conversion, va_arg(args_, unsigned long), out);
        // int and the shorter types arrive promoted to int.
        std::string cut = length == "hh" ? "hh" : length == "h" ? "h" : "";
        // The modifier is passed on so that snprintf narrows the value itself: 511 with %hhx
        // prints ff.
        return isSigned ? emit(spec + cut + conversion, va_arg(args_, int), out)
                        : emit(spec + cut + conversion, va_arg(args_, unsigned), out);
    }

    template <class T> bool emit(const std::string& spec, T value, std::u16string& out)
    {
        CLocale c;
        std::string buffer(512, '\0');
        // snprintf returns the length the full result would have, without the terminator, so a
        // value of 512 or more means this buffer was too small.
        int n = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
        if (n < 0)
            return false;
        // A wide field: format again into room for what the result can still take.
        if (size_t(n) >= buffer.size()) {
            buffer.resize(std::min(size_t(n), kFormatLimit) + 1);
            n = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
        }
        // The second call still reports the full length. For "%5000d" n is 5000 while the buffer
        // holds 4096 characters and a terminator, so 4096 are copied.
        size_t used = std::min(size_t(std::max(n, 0)), buffer.size() - 1);
        for (size_t i = 0; i < used; ++i)
            out.push_back(char16(static_cast<unsigned char>(buffer[i])));
        return true;
    }

    // Zero is excluded because strchr also finds the terminator. Units from 128 up are excluded
    // before the narrowing, which would otherwise turn U+012D into '-'.
    static bool inSet(char16 c, const char* set) { return c != 0 && c < 128 && std::strchr(set, char(c)); }

    static bool text(std::u16string s, int width, int precision, bool left, std::u16string& out)
    {
        if (width < 0) { // a negative width from '*' means left-justified
            left = true;
            width = width < -int(kFormatLimit) ? int(kFormatLimit) : -width;
        }
        width = std::min(width, int(kFormatLimit));
        // Precision counts UTF-16 units and is applied before the padding is worked out; a
        // negative one leaves the text whole.
        if (precision >= 0 && size_t(precision) < s.size())
            s.resize(size_t(precision));
        size_t pad = width > 0 && size_t(width) > s.size() ? size_t(width) - s.size() : 0;
        if (!left)
            out.append(pad, u' ');
        out += s;
        if (left)
            out.append(pad, u' ');
        return true;
    }

    static std::u16string wide(const char16* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }
    static char16 widen(char8 c)
    {
        char16 w = u'?';
        fromSystemChar(c, w);
        return w;
    }

    va_list args_;
};

// The text of a number in the width of s.
String& assignAscii(String& s, const char* text)
{
    if (!s.isWide())
        return s.assignNarrow(text);
    std::u16string wide(text, text + std::strlen(text));
    return s.assignWide(wide.c_str());
}

} // namespace

String& String::printf(const char8* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    return *this;
}

String& String::printf(const char16* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    return *this;
}

String& String::vprintf(const char8* format, va_list args)
{
    return vformat(format, args);
}

String& String::vprintf(const char16* format, va_list args)
{
    // The result is complete before the string is assigned, so an argument may point into this
    // string's own text. A null format counts as an empty one, and the string ends up wide
    // whatever it was.
    std::u16string out = WideFormatter(args).run(format ? format : u"");
    return assignWide(out.c_str(), int32(out.size()), false);
}

String& String::printInt64(int64 value)
{
    return assignAscii(*this, std::to_string(value).c_str());
}

String& String::printFloat(double value)
{
    // The longest double takes 309 digits, a sign, the point and six decimals, 317 characters in
    // all.
    char buffer[512];
    {
        CLocale c;
        std::snprintf(buffer, sizeof buffer, "%lf", value);
    }
    // "2.500000" -> "2.5", "3.000000" -> "3.0".
    if (char* point = std::strrchr(buffer, '.')) {
        char* end = point + std::strlen(point);
        // Stopping at point + 2 keeps one decimal, so "-0.000000" becomes "-0.0". Infinity and NaN
        // have no point and pass unchanged.
        while (end > point + 2 && end[-1] == '0')
            --end;
        *end = 0;
    }
    return assignAscii(*this, buffer);
}

// Cuts off the trailing digits together with a separator before them, then appends separator and
// new number. "Take-07" with width 2 and '-' is cut to "Take" and gets "-08"; formatOnly would
// give "-07" again. Without trailing digits the number starts at 1.
bool String::incrementTrailingNumber(uint32 width, char16 separator, uint32 minimum, bool formatOnly)
{
    // Refused before anything is touched; the limit also keeps the padded number within the 64
    // characters below.
    if (width > 32)
        return false;
    uint64 number = 1;
    if (int32 digits = getTrailingNumberIndex(); digits >= 0) {
        uint64 value = 0;
        scanUInt64(value, digits, false);
        number = formatOnly ? value : value + 1;
        int32 cut = digits;
        Units u = unitsOf(*this);
        char8 separatorByte = 0;
        // An 8-bit string holds the separator as a code page byte, so that byte is what must be
        // compared. It is taken as unsigned because at() reads unsigned units.
        uint32 want = u.wide || !toSystemChar(separator, separatorByte) ? uint32(separator)
                                                                        : uint32(uint8(separatorByte));
        if (separator != 0 && digits > 0 && u.at(digits - 1) == want)
            cut = digits - 1;
        remove(cut);
    }
    if (number < minimum)
        number = minimum;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%0*" PRIu32, int(width), uint32(number));
    String suffix;
    // Text that was nothing but a number gets no separator: "7" with width 3 becomes "008".
    if (separator != 0 && !isEmpty())
        suffix.append(separator);
    suffix.append(digits);
    // The result keeps the string's width, also when nothing but the number is left.
    if (!(isWide() ? suffix.toWideString() : suffix.toMultiByte()))
        return false;
    splice(length(), 0, suffix);
    return true;
}

} // namespace Kolvarden
