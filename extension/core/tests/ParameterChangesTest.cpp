// The parameter changes handed to and received from a hosted effect's processor.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "extension/core/ParameterChanges.h"
#include "sdk/base/IPtr.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::extension::ParameterChanges;
using qb::extension::ParameterValueQueue;

// Reads a queue back as pairs of offset and value, so that the tests can compare its whole content
// at once. The table test adds points in various orders and checks both the sorted result and the
// index each addPoint reported. The remaining tests cover reads outside the range and the way
// ParameterChanges hands out its queues again after clear().
std::vector<std::pair<int32, ParamValue>> pointsOf(IParamValueQueue* queue)
{
    std::vector<std::pair<int32, ParamValue>> out;
    for (int32 i = 0; i < queue->getPointCount(); ++i) {
        int32 offset = 0;
        ParamValue value = 0;
        EXPECT_EQ(queue->getPoint(i, offset, value), kResultOk);
        out.emplace_back(offset, value);
    }
    return out;
}

// indexes holds the position reported at the moment of each add; a later insertion in front may
// shift that point.
struct PointsRow {
    const char* name;
    std::vector<std::pair<int32, ParamValue>> added;
    std::vector<std::pair<int32, ParamValue>> kept;
    std::vector<int32> indexes;
};

class QueuePointsTest : public testing::TestWithParam<PointsRow> { };

TEST_P(QueuePointsTest, SortedByOffsetOnePointPerOffset)
{
    const PointsRow& row = GetParam();
    // adopt takes over the reference that new created, so the queue is freed when the pointer
    // goes.
    auto queue = IPtr<ParameterValueQueue>::adopt(new ParameterValueQueue(7));
    std::vector<int32> indexes;
    for (auto [offset, value] : row.added) {
        // Preset to a value no row expects, so an index that is not written fails the comparison.
        int32 index = -1;
        EXPECT_EQ(queue->addPoint(offset, value, index), kResultOk);
        indexes.push_back(index);
    }
    EXPECT_EQ(pointsOf(queue.get()), row.kept);
    EXPECT_EQ(indexes, row.indexes);
}

// In the first row 10 goes in at index 0, then 5 is inserted before it, also at 0. The second 10
// finds its offset at index 1 and replaces 0.1 with 0.3, so two points remain.
const PointsRow kPointsRows[] = {
    { "SameOffsetKeepsTheLastValue", { { 10, 0.1 }, { 5, 0.2 }, { 10, 0.3 } }, { { 5, 0.2 }, { 10, 0.3 } },
        { 0, 0, 1 } },
    { "EditsOfOneTickAtOffsetZero", { { 0, 0.1 }, { 0, 0.4 }, { 0, 0.9 } }, { { 0, 0.9 } }, { 0, 0, 0 } },
    { "NegativeOffsetsComeFirst", { { 3, 0.5 }, { -2, 0.6 } }, { { -2, 0.6 }, { 3, 0.5 } }, { 0, 0 } },
    { "MoreThanTheReservedPoints", { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 } },
        { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 } }, { 0, 1, 2, 3, 4, 5 } },
};
INSTANTIATE_TEST_SUITE_P(Rows, QueuePointsTest, testing::ValuesIn(kPointsRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterValueQueue, PointsOutsideAnswerFalseAndWriteNothing)
{
    auto queue = IPtr<ParameterValueQueue>::adopt(new ParameterValueQueue);
    EXPECT_EQ(queue->getParameterId(), 0xFFFFFFFFu);
    int32 index = 0;
    queue->addPoint(4, 0.5, index);
    // Preset to -7 so that the checks at the end can show that a refused read leaves both outputs
    // untouched.
    int32 offset = -7;
    ParamValue value = -7;
    EXPECT_EQ(queue->getPoint(1, offset, value), kResultFalse) << "an index equal to the count";
    EXPECT_EQ(queue->getPoint(-1, offset, value), kResultFalse);
    EXPECT_EQ(offset, -7);
    EXPECT_EQ(value, -7);
}

// Clearing sets the count to 0 but keeps the queue objects, which are handed out again in their
// old order with a new id and no points. Here 99 gets the queue of 11, and 100 that of 12.
TEST(ParameterChanges, ClearedQueuesAreReusedForOtherIds)
{
    auto changes = IPtr<ParameterChanges>::adopt(new ParameterChanges);
    int32 index = -1;
    IParamValueQueue* first = changes->addParameterData(11, index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 0);
    int32 pointIndex = 0;
    first->addPoint(0, 0.5, pointIndex);
    EXPECT_EQ(changes->addParameterData(11, index), first) << "found again";
    IParamValueQueue* second = changes->addParameterData(12, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes->getParameterCount(), 2);

    changes->clear();
    EXPECT_EQ(changes->getParameterCount(), 0);
    EXPECT_EQ(changes->getParameterData(0), nullptr);
    IParamValueQueue* reused = changes->addParameterData(99, index);
    EXPECT_EQ(reused, first) << "no new queue after a clear";
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes->getParameterData(0)->getParameterId(), 99u);
    // The 0.5 added under id 11 must not turn up under id 99.
    EXPECT_EQ(changes->getParameterData(0)->getPointCount(), 0);
    EXPECT_EQ(changes->addParameterData(100, index), second);
    // Two queues are in use again, so 2 is the first index outside.
    EXPECT_EQ(changes->getParameterData(2), nullptr);
    EXPECT_EQ(changes->getParameterData(-1), nullptr);
}

} // namespace
