// Texts from the host (names, version texts, value texts) through the complete string
// class: number readers, searches, natural order, edits and composition, in both widths.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "extension/base/SystemCodePage.h"
#include "sdk/base/String.h"

using namespace Kolvarden;

namespace {

void exercise(String s, const ConstString& other)
{
    int64 i = 0;
    uint64 u = 0;
    uint8 h = 0;
    double d = 0;
    for (int32 start : { 0, s.length() / 2 }) {
        s.scanInt64(i, start, true);
        s.scanUInt64(u, start, true);
        s.scanHex(h, start, true);
        s.scanFloat(d, start, true);
    }
    s.getTrailingNumber(-1);
    s.findString(other, 0, -1, ConstString::kCaseInsensitive);
    s.findLast(u',');
    s.isNormalized();
    String t(s);
    t.replaceAll(other, ConstString("xy"));
    t.trim(String::kNotAlphaNum);
    t.incrementTrailingNumber(3, u' ', 1);
    t.normalize();
    t.toUpper();
    uint8 pascal[256];
    t.toPascalString(pascal);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (qb::extension::installSystemCodePage(), true);
    (void)installed;
    if (size > 4096)
        return 0;
    // First half 8-bit text, second half UTF-16 (little-endian pairs).
    size_t half = size / 2;
    std::string narrow(reinterpret_cast<const char*>(data), half);
    std::u16string wide;
    for (size_t k = half; k + 1 < size; k += 2)
        wide.push_back(char16(data[k] | (data[k + 1] << 8)));
    for (char& c : narrow)
        if (c == 0)
            c = ' ';
    for (char16& c : wide)
        if (c == 0)
            c = u' ';
    String a(narrow.c_str());
    String b(wide.c_str());
    exercise(a, b);
    exercise(b, a);
    ConstString::naturalCompare(narrow.c_str(), "file10");
    ConstString::naturalCompare(wide.c_str(), u"file10", true);
    return 0;
}
