/*
 * Pins down a list of timed parameter changes: entries go in with addEntry, come back by position
 * with getEntry and are counted by getCount. Success is reported as 0 and a refused call as 999. A
 * refused read leaves the caller's outputs alone, which the tests detect by filling them
 * beforehand.
 */
#include <gtest/gtest.h>

#include "framework/ParamChangeList.h"

namespace {

struct Point {
    int32_t offset = -1;
    int32_t index = -1;
    float value = -1.0f;
};

// The count starts at -1, so a getCount that returned 0 without writing would still fail the
// comparison in the caller.
int32_t countOf(const ParamChangeList& list)
{
    int32_t n = -1;
    EXPECT_EQ(list.getCount(&n), 0);
    return n;
}

TEST(ParamChangeList, NewListIsEmptyAndLeavesOutputsAlone)
{
    ParamChangeList list;
    EXPECT_EQ(countOf(list), 0);
    Point p;
    EXPECT_EQ(list.getEntry(0, &p.offset, &p.index, &p.value), 999);
    EXPECT_EQ(p.offset, -1);
    EXPECT_EQ(p.index, -1);
    EXPECT_EQ(p.value, -1.0f);
}

TEST(ParamChangeList, EntriesComeBackInOrderAndEndAtTheCount)
{
    ParamChangeList list;
    ASSERT_EQ(list.reserve(64), 0);
    EXPECT_EQ(list.addEntry(0, 3, 0.25f), 0);
    EXPECT_EQ(list.addEntry(17, 1, 0.5f), 0);
    EXPECT_EQ(list.addEntry(63, 3, 1.0f), 0);
    EXPECT_EQ(countOf(list), 3);
    Point p;
    ASSERT_EQ(list.getEntry(2, &p.offset, &p.index, &p.value), 0);
    EXPECT_EQ(p.offset, 63);
    EXPECT_EQ(p.index, 3);
    EXPECT_EQ(p.value, 1.0f);
    EXPECT_EQ(list.getEntry(3, &p.offset, &p.index, &p.value), 999);
    EXPECT_EQ(list.getEntry(-1, &p.offset, &p.index, &p.value), 999);
    // Still the offset read from entry 2, since neither refused read overwrote it.
    EXPECT_EQ(p.offset, 63);
}

TEST(ParamChangeList, ClearEmptiesAndTheNextEntryLandsAtZero)
{
    ParamChangeList list;
    list.addEntry(5, 2, 0.1f);
    list.addEntry(6, 2, 0.2f);
    EXPECT_EQ(list.clear(), 0);
    EXPECT_EQ(countOf(list), 0);
    list.addEntry(9, 4, 0.75f);
    Point p;
    ASSERT_EQ(list.getEntry(0, &p.offset, &p.index, &p.value), 0);
    EXPECT_EQ(p.offset, 9);
    EXPECT_EQ(p.index, 4);
    EXPECT_EQ(p.value, 0.75f);
}

TEST(ParamChangeList, NegativeReserveFailsAndKeepsTheList)
{
    ParamChangeList list;
    list.addEntry(1, 1, 1.0f);
    EXPECT_EQ(list.reserve(-1), 999);
    EXPECT_EQ(countOf(list), 1);
}

} // namespace
