#include "chstrip/ChStripMorphTable.h"

#include <algorithm>
#include <cstring>

namespace qb::chstrip {
namespace {

constexpr MorphTable kInitialTable = { {
    { 184, 159, 30, 1, 100, 70, 30, 133, 12, 112, 180, 72, 180, 12, 32, 180, 180 },
    { 165, 170, 45, 1, 100, 70, 50, 205, 12, 116, 151, 53, 210, 14, 30, 152, 180 },
    { 147, 181, 60, 1, 100, 94, 71, 260, 12, 113, 100, 71, 269, 16, 28, 89, 180 },
    { 181, 135, 73, 1, 100, 64, 69, 135, 12, 118, 174, 67, 187, 16, 30, 163, 180 },
    { 215, 90, 86, 1, 90, 56, 68, 43, 12, 112, 260, 68, 105, 19, 31, 245, 180 },
    { 200, 83, 73, 0, 100, 64, 50, 138, 12, 113, 234, 80, 158, 16, 32, 250, 180 },
    { 185, 76, 60, 0, 100, 80, 32, 234, 12, 115, 180, 96, 160, 16, 36, 252, 180 },
    { 135, 118, 88, 1, 100, 70, 75, 254, 12, 116, 230, 107, 191, 16, 30, 208, 180 },
    { 95, 126, 96, 2, 100, 64, 119, 274, 12, 118, 285, 111, 210, 16, 11, 144, 180 },
    // Row 9 is never filled.
    { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
} };

} // namespace

const MorphTable& initialMorphTable()
{
    return kInitialTable;
}

MorphName morphName(const char* name)
{
    MorphName out {};
    if (!name) {
        return out;
    }
    const std::size_t length = std::strlen(name);
    std::size_t n = std::min<std::size_t>(length, kMorphNameSize - 1);
    if (n < length) {
        // Never keep the first bytes of a character whose last bytes were cut off.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    std::memcpy(out.data(), name, n);
    return out;
}

} // namespace qb::chstrip
