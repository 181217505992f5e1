// The complete string class: reading numbers out of a text, in the C locale whatever locale
// the host set.

#include <cstdlib>
#include <locale.h>
#include <string>

#include "Units.h"
#include "sdk/base/String.h"

namespace Kolvarden {

using namespace qb::extension::detail;

namespace {

locale_t cLocale()
{
    // Never freed: it may still be in use on some thread when the module unloads.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// The text with each character beyond ASCII as DEL, which no number reader accepts, so that
// positions stay those of the string in either width.
std::string asciiImage(const ConstString& s)
{
    Units u = unitsOf(s);
    std::string out(size_t(u.length), '\x7F');
    for (int32 i = 0; i < u.length; ++i)
        if (u.at(i) != 0 && u.at(i) < 128)
            out[size_t(i)] = char(u.at(i));
    return out;
}

// Reads with read(text, end) at start and, with scanOn, at each following position until a
// number is read; read answers whether it consumed anything.
template <class T, class Read> bool scan(const ConstString& s, int32 start, bool scanOn, T& value, Read read)
{
    if (start < 0 || start >= s.length())
        return false;
    std::string text = asciiImage(s);
    for (size_t i = size_t(start); i < text.size(); ++i) {
        char* end = nullptr;
        T v = read(text.c_str() + i, &end);
        if (end != text.c_str() + i) {
            value = v;
            return true;
        }
        if (!scanOn)
            break;
    }
    return false;
}

} // namespace

bool ConstString::scanInt64(int64& value, int32 start, bool scanOn) const
{
    return scan(*this, start, scanOn, value,
        [](const char* t, char** end) { return int64(strtoll_l(t, end, 10, cLocale())); });
}

bool ConstString::scanUInt64(uint64& value, int32 start, bool scanOn) const
{
    return scan(*this, start, scanOn, value,
        [](const char* t, char** end) { return uint64(strtoull_l(t, end, 10, cLocale())); });
}

bool ConstString::scanInt32(int32& value, int32 start, bool scanOn) const
{
    int64 wide = 0;
    if (!scanInt64(wide, start, scanOn))
        return false;
    value = int32(uint32(uint64(wide)));
    return true;
}

bool ConstString::scanUInt32(uint32& value, int32 start, bool scanOn) const
{
    uint64 wide = 0;
    if (!scanUInt64(wide, start, scanOn))
        return false;
    value = uint32(wide);
    return true;
}

bool ConstString::scanHex(uint8& value, int32 start, bool scanOn) const
{
    uint64 wide = 0;
    if (!scan(*this, start, scanOn, wide,
            [](const char* t, char** end) { return uint64(strtoull_l(t, end, 16, cLocale())); }))
        return false;
    value = uint8(wide);
    return true;
}

bool ConstString::scanFloat(double& value, int32 start, bool scanOn) const
{
    return String(*this).parseDouble(value, start, scanOn);
}

} // namespace Kolvarden
