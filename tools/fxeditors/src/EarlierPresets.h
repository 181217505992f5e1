#pragma once
// Presets of the earlier editors of this folder: their component chunk is the tag "0000" and
// one normalized big-endian float per parameter of the editor's own list (StandInBuild's
// earlierAddresses), each a whole device value over the device's range of that parameter.
// Nothing else was stored. [main-thread]

#include <QByteArray>

#include <vector>

#include "memapi/IQBMemAPI.h"

namespace qb::fxeditors {

// Writes the chunk's values to the device at unit, the one of leading (when among them)
// first: true when the chunk is exactly of that layout (one value per address, each one those
// editors wrote for a device value in the address's range) and every address had a range.
// False, with nothing written, for any other chunk or without api. The effect's own state cut
// short or followed by bytes can be as long; its values are steps of the effect's own
// parameters in its own order, which are seldom all values those editors wrote.
bool applyEarlierState(
    const std::vector<int>& addresses, int leading, IQBMemAPI* api, int unit, const QByteArray& chunk);

} // namespace qb::fxeditors
