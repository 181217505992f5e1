// The reverb tables as compiled in: every row of the device's program that is known, and
// the table sizes the program reads.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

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

namespace qb::test {
namespace {

// Widens a row to long so that it can be compared with a plain list whatever the table's element
// type is. The vector comparison includes the length, so a row with too few or too many cells
// fails as well.
template <typename T, std::size_t N> std::vector<long> row(const std::array<T, N>& r)
{
    return std::vector<long>(r.begin(), r.end());
}

TEST(ReverbTablesTest, KnownDelayRows)
{
    // A delay row is two halves of nine cells, one per side. In this row the fifth cell of both
    // halves is 517.
    EXPECT_EQ(row(data::kReverbHallDelay[0]),
        (std::vector<long> {
            100, 168, 0, 295, 517, 5456, 7272, 5152, 907, 91, 143, 0, 268, 517, 6365, 7272, 5454, 1816 }));
    EXPECT_EQ(row(data::kReverbHallDelay[31]),
        (std::vector<long> { 995, 1637, 0, 2830, 5007, 24544, 13331, 3937, 9982, 864, 1349, 0, 2576, 5007,
            26068, 13939, 3939, 11819 }));
    EXPECT_EQ(row(data::kReverbRoomDelay[0]),
        (std::vector<long> { 168, 102, 16, 290, 617, 10741, 8483, 3333, 2726, 141, 88, 23, 272, 617, 10914,
            9091, 3365, 2726 }));
    // Plate and room rows use the third cell of each half, here 16 and 23, where the hall has 0.
    EXPECT_EQ(row(data::kReverbPlateDelay[0]),
        (std::vector<long> {
            102, 168, 16, 290, 508, 1040, 1229, 3438, 1, 88, 141, 23, 263, 508, 1156, 1390, 3524, 1 }));
    // The hall's third input diffuser of each side is switched off in every row.
    for (const auto& r : data::kReverbHallDelay) {
        // Cells 2 and 11 are the same place in the two halves, 2 and 2 + 9.
        EXPECT_EQ(r[2], 0);
        EXPECT_EQ(r[11], 0);
    }
}

TEST(ReverbTablesTest, KnownTimeDecayAndEarlyTapRows)
{
    // Rows 0 and 69 are the first and last of the 70, so a table that is shifted or cut short
    // shows up at one of its ends. Hall rows have 28 cells here, room and plate rows 26.
    EXPECT_EQ(row(data::kReverbHallTimeA[0]),
        (std::vector<long> { 32767, 32767, 24575, 0, 0, 0, 0, -32767, 24575, 0, 0, 0, 0, 32767, -32767, 24575,
            0, 0, 0, 0, -32767, 24575, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(row(data::kReverbHallTimeA[69]),
        (std::vector<long> { 32767, 32767, 24575, -31128, 17366, 23592, -17038, -32767, 24575, 31128, -24575,
            -23919, 16055, 32767, -32767, 24575, -30473, 24575, 29490, -29490, -32767, 24575, 31783, -31128,
            23919, -29490, 13106, 23919 }));
    // Cells are signed, and ten make a decay row.
    EXPECT_EQ(row(data::kReverbHallDecay[0]),
        (std::vector<long> { -3980, 21298, 5898, 3276, 4915, -5941, 20643, 6553, 3276, 4915 }));
    EXPECT_EQ(row(data::kReverbHallEarlyLeft[0]),
        (std::vector<long> { 1431, 2014, 2159, 889, 671, 1324, 1551, 2660, 3610, 4721, 399, 998, 1723, 2993,
            4558, 5995, 5401 }));
}

TEST(ReverbTablesTest, SizesOfEveryType)
{
    // Room Size rows, Reverb Time rows, Decay rows; 13 taps per side for the hall, 12 else.
    EXPECT_EQ(std::size(data::kReverbHallDelay), 32u);
    EXPECT_EQ(std::size(data::kReverbRoomDelay), 32u);
    EXPECT_EQ(std::size(data::kReverbPlateDelay), 32u);
    EXPECT_EQ(std::size(data::kReverbHallEarlyRight), 32u);
    // 17 cells are the hall's 13 taps and four more; the 16 of room and plate are 12 taps and the
    // same four more.
    EXPECT_EQ(data::kReverbHallEarlyRight[0].size(), 17u);
    EXPECT_EQ(data::kReverbRoomEarlyRight[0].size(), 16u);
    EXPECT_EQ(data::kReverbPlateEarlyLeft[0].size(), 16u);
    // 70 rows for the time tables, 64 for decay and 32 for those indexed by Room Size, the same
    // for hall, room and plate.
    EXPECT_EQ(std::size(data::kReverbRoomTimeA), 70u);
    EXPECT_EQ(data::kReverbRoomTimeA[0].size(), 26u);
    EXPECT_EQ(data::kReverbPlateTimeA[0].size(), 26u);
    EXPECT_EQ(std::size(data::kReverbRoomTimeB), 70u);
    EXPECT_EQ(std::size(data::kReverbPlateTimeB), 70u);
    EXPECT_EQ(std::size(data::kReverbRoomDecay), 64u);
    EXPECT_EQ(std::size(data::kReverbPlateDecay), 64u);
    EXPECT_EQ(std::size(data::kReverbRoomEarlyLeft), 32u);
    EXPECT_EQ(std::size(data::kReverbPlateEarlyRight), 32u);
    EXPECT_EQ(std::size(data::kReverbHallTimeB), 70u);
    EXPECT_EQ(std::size(data::kReverbHallDecay), 64u);
}

} // namespace
} // namespace qb::test
