/*
 * Compares two updates by the pack numbers they have in common and by their orders within a shared
 * group.
 */
#include "updater/UpdateItem.h"

namespace qb::updater {

bool packsOverlap(const UpdateItemInfo& a, const UpdateItemInfo& b)
{
    for (const std::int32_t pack : a.packNumbers)
        if (b.packNumbers.contains(pack))
            return true;
    return false;
}

bool firstSharedGroupOrders(const QMap<std::int32_t, std::int32_t>& a,
    const QMap<std::int32_t, std::int32_t>& b, std::int32_t& orderA, std::int32_t& orderB)
{
    // QMap iterates in ascending key order, so the lowest shared group decides; without one,
    // orderA and orderB stay untouched.
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other != b.cend()) {
            orderA = it.value();
            orderB = other.value();
            return true;
        }
    }
    return false;
}

} // namespace qb::updater
