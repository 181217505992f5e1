// Small text services shared by the application's parts.
#pragma once

#include <QString>

namespace qb::app::NS_QBUtilities {

// a followed by b, no separator.
inline QString concat(const QString& a, const QString& b)
{
    return a + b;
}

} // namespace qb::app::NS_QBUtilities
