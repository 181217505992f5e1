#include "chstrip/ChStripMorphTable.h"

#include "memapi/model/DefaultMorphSet.h"

#include <algorithm>
#include <cstring>

namespace qb::chstrip {
namespace {

static_assert(kMorphSlots == int32_t(mem::kMorphSlotsPerStrip));
static_assert(kMorphColumns == int32_t(mem::kMorphValueCount));

// The device's default set, with the row that stays empty below it.
constexpr MorphTable makeInitialTable()
{
    MorphTable table {};
    for (MorphRow& row : table) {
        row.fill(kMorphEmpty);
    }
    for (std::size_t s = 0; s < mem::kDefaultMorphSlots.size(); ++s) {
        for (std::size_t j = 0; j < mem::kDefaultMorphSlots[s].size(); ++j) {
            table[s][j] = int16_t(mem::kDefaultMorphSlots[s][j]);
        }
    }
    return table;
}

constexpr MorphTable kInitialTable = makeInitialTable();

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
