// The per-type tables of the reverb program, compiled in from plugins/data.
#include <algorithm>

#include "data/reverb_hall_decay.h"
#include "data/reverb_hall_delay.h"
#include "data/reverb_hall_early_left.h"
#include "data/reverb_hall_early_right.h"
#include "data/reverb_hall_time_a.h"
#include "data/reverb_hall_time_b.h"
#include "data/reverb_plate_decay.h"
#include "data/reverb_plate_delay.h"
#include "data/reverb_plate_early_left.h"
#include "data/reverb_plate_early_right.h"
#include "data/reverb_plate_time_a.h"
#include "data/reverb_plate_time_b.h"
#include "data/reverb_room_decay.h"
#include "data/reverb_room_delay.h"
#include "data/reverb_room_early_left.h"
#include "data/reverb_room_early_right.h"
#include "data/reverb_room_time_a.h"
#include "data/reverb_room_time_b.h"
#include "reverb/ReverbTables.h"

namespace qb::reverb {
namespace {

// A row of a table made of std::array rows, with the row index clamped.
template <typename Element, size_t Columns, size_t Rows>
std::span<const Element, Columns> rowOf(const std::array<Element, Columns> (&table)[Rows], int32_t row)
{
    // The row is clamped while still signed, so -1 gives row 0; cast first, it would become a huge
    // index.
    return table[size_t(std::clamp<int32_t>(row, 0, int32_t(Rows) - 1))];
}

// Picks the table of the type and returns one row of it. The types can differ in column count, so
// each fixed-length row is widened to a span of run-time length, which gives the three branches
// one return type. The element type comes from the Hall table, and the other two must be
// compatible with it.
template <typename Hall, typename Room, typename Plate>
auto byType(ReverbType type, int32_t row, const Hall& hall, const Room& room, const Plate& plate)
{
    using Span = std::span<const std::remove_cv_t<typename std::remove_all_extents_t<Hall>::value_type>>;
    // Any value other than Room or Plate reads the Hall table.
    switch (type) {
    case ReverbType::kRoom:
        return Span(rowOf(room, row));
    case ReverbType::kPlate:
        return Span(rowOf(plate, row));
    default:
        return Span(rowOf(hall, row));
    }
}

// The row counts are checked here because rowOf would hide a short table by repeating its last
// row.
static_assert(std::size(data::kReverbHallDelay) == kRoomSizeRows
    && std::size(data::kReverbRoomDelay) == kRoomSizeRows
    && std::size(data::kReverbPlateDelay) == kRoomSizeRows);
// Hall rows are one column longer on the left side than Room rows, 17 against 16, so a loop over a
// row must take its length from the span.
static_assert(std::size(data::kReverbHallEarlyLeft) == kRoomSizeRows
    && data::kReverbHallEarlyLeft[0].size() == 17 && data::kReverbRoomEarlyLeft[0].size() == 16
    && data::kReverbPlateEarlyRight[0].size() == 16);
// Here too the width depends on the type: 28 columns for Hall, 26 for Room and Plate.
static_assert(std::size(data::kReverbHallTimeA) == kReverbTimeRows && data::kReverbHallTimeA[0].size() == 28
    && data::kReverbRoomTimeA[0].size() == 26 && data::kReverbPlateTimeA[0].size() == 26);
static_assert(std::size(data::kReverbHallTimeB) == kReverbTimeRows
    && std::size(data::kReverbRoomTimeB) == kReverbTimeRows
    && std::size(data::kReverbPlateTimeB) == kReverbTimeRows);
static_assert(std::size(data::kReverbHallDecay) == kDecayRows
    && std::size(data::kReverbRoomDecay) == kDecayRows && std::size(data::kReverbPlateDecay) == kDecayRows);

} // namespace

std::span<const uint16_t, kDelayLines> delayRow(ReverbType type, int32_t roomSize)
{
    // The tables must be passed in the order Hall, Room, Plate; a swapped pair with equal element
    // types would still compile. Taking the first kDelayLines values restores the fixed length and
    // needs rows at least that long.
    return byType(type, roomSize, data::kReverbHallDelay, data::kReverbRoomDelay, data::kReverbPlateDelay)
        .first<kDelayLines>();
}

std::span<const uint16_t> earlyLeftRow(ReverbType type, int32_t roomSize)
{
    // The span views the compiled-in table without copying it, and its size differs by type.
    return byType(
        type, roomSize, data::kReverbHallEarlyLeft, data::kReverbRoomEarlyLeft, data::kReverbPlateEarlyLeft);
}

std::span<const uint16_t> earlyRightRow(ReverbType type, int32_t roomSize)
{
    return byType(type, roomSize, data::kReverbHallEarlyRight, data::kReverbRoomEarlyRight,
        data::kReverbPlateEarlyRight);
}

std::span<const int16_t> reverbTimeARow(ReverbType type, int32_t reverbTime)
{
    // reverbTime is a row index, not a time in seconds; values outside the table use its first or
    // last row.
    return byType(type, reverbTime, data::kReverbHallTimeA, data::kReverbRoomTimeA, data::kReverbPlateTimeA);
}

std::span<const int16_t, kReverbTimeBColumns> reverbTimeBRow(ReverbType type, int32_t reverbTime)
{
    // Unlike the A rows, these have the same length for every type, so the length can be part of
    // the return type.
    return byType(type, reverbTime, data::kReverbHallTimeB, data::kReverbRoomTimeB, data::kReverbPlateTimeB)
        .first<kReverbTimeBColumns>();
}

std::span<const int16_t, kDecayColumns> decayRow(ReverbType type, int32_t decay)
{
    // The row must hold at least kDecayColumns values, because first does not extend a shorter
    // one.
    return byType(type, decay, data::kReverbHallDecay, data::kReverbRoomDecay, data::kReverbPlateDecay)
        .first<kDecayColumns>();
}

} // namespace qb::reverb
