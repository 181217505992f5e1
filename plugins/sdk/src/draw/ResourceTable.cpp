/*
 * Looks up resources by type and name in a table that is published for the whole module through
 * one atomic pointer.
 */
#include "sdk/draw/ResourceTable.h"

#include <atomic>

namespace qb::draw {

namespace {

// Folds only the letters a to z, independent of the locale; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

constexpr ResourceTable kEmpty { nullptr, 0 };
std::atomic<const ResourceTable*> gModuleTable { nullptr };

} // namespace

const ResourceEntry* ResourceTable::find(std::string_view type, std::string_view name) const
{
    for (const ResourceEntry& e : entries())
        if (equalsIgnoringCase(e.type, type) && equalsIgnoringCase(e.name, name))
            return &e;
    return nullptr;
}

const ResourceTable& moduleResources()
{
    const ResourceTable* t = gModuleTable.load(std::memory_order_acquire);
    return t ? *t : kEmpty;
}

void setModuleResources(const ResourceTable* table)
{
    // Only the pointer is kept, so the table must outlive its use. Null brings back the empty
    // table.
    gModuleTable.store(table, std::memory_order_release);
}

} // namespace qb::draw
