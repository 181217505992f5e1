// The LED meters: the threshold tables, which rows of the lit image a level and a peak light,
// repaints only on a changed segment count, batches too short for a meter's pair, and the
// simulator's moving meters arriving at the widgets from the server's receive thread.
#include "ConsoleDevice.h"

#include "app/mixer/MeterController.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;

struct SegmentCase {
    const char* name;
    int scaleType;
    int value;
    int segments;
};

class MeterSegments : public testing::TestWithParam<SegmentCase> { };

TEST_P(MeterSegments, ValueGivesSegmentCount)
{
    const SegmentCase& t = GetParam();
    EXPECT_EQ(MeterController::levelToSegments(t.scaleType, t.value), t.segments);
}

const SegmentCase kSegmentCases[] = {
    { "BelowFirstThreshold", 0, 2025, 0 },
    { "FirstThreshold", 0, 2026, 1 },
    { "JustBelowTop", 0, 8168, 28 },
    { "Top", 0, 8169, 29 },
    { "LastBeforeOver", 0, 32767, 29 },
    { "Over", 0, 32768, 30 },
    { "MiddleThreshold", 0, 6326, 13 },
    { "Low16BitsOnly", 0, 65536 + 3000, 3 },
    { "NegativeIsItsLow16Bits", 0, -1, 30 },
    { "Zero", 0, 0, 0 },
    { "Scale1Top", 1, 8169, 36 },
    { "Scale1Over", 1, 40000, 37 },
    { "Scale1HalfDbStep", 1, 5865, 15 },
    { "Scale2Top", 2, 8169, 52 },
    { "Scale2Over", 2, 32768, 53 },
    { "Scale2BelowSecond", 2, 2434, 1 },
    { "UnknownScale", 3, 8169, 0 },
    { "NegativeScale", -1, 8169, 0 },
};

INSTANTIATE_TEST_SUITE_P(Tables, MeterSegments, testing::ValuesIn(kSegmentCases),
    [](const auto& info) { return std::string(info.param.name); });

// A lit image filled red, 10 x 64, saved where the controller can load it.
QString litImage()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lit.png"));
    if (!QFile::exists(path)) {
        QImage image(10, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path);
    }
    return path;
}

// Rows of the widget's rendering that show the lit image.
std::set<int> litRows(MeterController& meter)
{
    const QImage grab = meter.grab().toImage();
    std::set<int> rows;
    for (int y = 0; y < grab.height(); ++y)
        if (grab.pixelColor(5, y) == QColor(Qt::red))
            rows.insert(y);
    return rows;
}

std::set<int> range(int first, int end)
{
    std::set<int> rows;
    for (int y = first; y < end; ++y)
        rows.insert(y);
    return rows;
}

struct PaintCase {
    const char* name;
    int level;
    int peak;
    std::set<int> rows;
};

class MeterPaint : public testing::TestWithParam<PaintCase> { };

TEST_P(MeterPaint, LevelAndPeakLightTheseRows)
{
    const PaintCase& t = GetParam();
    MeterController meter(nullptr, QPoint(0, 0), litImage(), QString(), 0);
    ASSERT_EQ(meter.size(), QSize(10, 64));
    meter.setLevels(t.level, t.peak);
    EXPECT_EQ(litRows(meter), t.rows);
}

std::set<int> join(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

const PaintCase kPaintCases[] = {
    { "Silent", 0, 0, {} },
    // One segment is the bottom row; the mark of one segment is one row.
    { "OneSegment", 2026, 2026, { 63 } },
    // Level 3 segments: 5 rows; peak 9 segments: 2 rows from row 64 - 17.
    { "LevelAndPeakApart", 2845, 5098, join(range(59, 64), range(47, 49)) },
    // Over: the whole bar and a 5-row mark from the top.
    { "Over", 32768, 32768, range(0, 64) },
    { "TopIsNotOver", 8169, 0, range(7, 64) },
};

INSTANTIATE_TEST_SUITE_P(Rows, MeterPaint, testing::ValuesIn(kPaintCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterRepaint, OnlyAChangedSegmentCountRepaints)
{
    MeterController meter(nullptr, QPoint(0, 0), litImage(), QString(), 0);
    meter.setLevels(3000, 5000);
    ASSERT_EQ(meter.updateCount(), 1);
    meter.setLevels(3100, 5050); // other values, the same segments
    EXPECT_EQ(meter.updateCount(), 1);
    meter.setLevels(3100, 5200);
    EXPECT_EQ(meter.updateCount(), 2);
}

// Batches handed in on a thread of its own, as the receive thread does.
void deliver(MeterController& meter, std::vector<int32_t> values)
{
    std::thread([&] { meter.onMeterValues(values.data(), uint32_t(values.size())); }).join();
    QCoreApplication::sendPostedEvents(&meter, eventType(kMeterEvent));
}

struct BatchCase {
    const char* name;
    int index;
    size_t count;
    int level; // segments expected; -1: the batch is ignored
    int peak;
};

class MeterBatch : public testing::TestWithParam<BatchCase> { };

TEST_P(MeterBatch, TakesItsPairOrNothing)
{
    const BatchCase& t = GetParam();
    MeterController meter(nullptr, QPoint(0, 0), litImage(), QString(), 0);
    meter.setMeter(t.index, nullptr);
    meter.setLevels(2026, 2026); // one segment each before the batch
    // Pair p holds thresholds p and p + 1 of the table: p + 1 and p + 2 segments.
    static constexpr int32_t kThresholds[] = { 2026, 2435, 2845, 3255, 3664, 4073, 4483, 4790, 5098, 5404 };
    std::vector<int32_t> values;
    for (size_t i = 0; i < t.count; ++i)
        values.push_back(kThresholds[std::min<size_t>(i / 2 + i % 2, 9)]);
    deliver(meter, values);
    if (t.level < 0) {
        EXPECT_EQ(meter.levelSegments(), 1);
        EXPECT_EQ(meter.peakSegments(), 1);
    } else {
        EXPECT_EQ(meter.levelSegments(), t.level);
        EXPECT_EQ(meter.peakSegments(), t.peak);
    }
}

const BatchCase kBatchCases[] = {
    { "FullBatchIndex5", 5, 16, 6, 7 },
    { "ExactlyLongEnough", 5, 12, 6, 7 },
    { "OneValueShort", 5, 11, -1, -1 },
    { "Empty", 0, 0, -1, -1 },
    { "IndexBeyondTheMeters", 8, 40, -1, -1 },
};

INSTANTIATE_TEST_SUITE_P(Batches, MeterBatch, testing::ValuesIn(kBatchCases),
    [](const auto& info) { return std::string(info.param.name); });

class MeterDevice : public ConsoleDeviceTest {
protected:
    MeterDevice()
        : ConsoleDeviceTest("meters")
    {
    }

    ULONG serviceReferences()
    {
        IModelService* model = setup->modelService();
        model->AddRef();
        return model->Release();
    }
};

TEST_F(MeterDevice, SettingTheSameServiceAgainKeepsOneReference)
{
    connect();
    const ULONG before = serviceReferences();
    {
        MeterController meter(nullptr, QPoint(0, 0), litImage(), QString(), 0);
        meter.setMeter(2, setup->modelService());
        EXPECT_EQ(serviceReferences(), before + 1);
        meter.setMeter(3, setup->modelService());
        EXPECT_EQ(serviceReferences(), before + 1);
        EXPECT_EQ(meter.meterIndex(), 3);
    }
    EXPECT_EQ(serviceReferences(), before);
}

TEST_F(MeterDevice, MetersFollowTheSimulatorsMovingLevels)
{
    connect();
    std::vector<std::unique_ptr<MeterController>> meters;
    for (int i = 0; i < 8; ++i) {
        meters.push_back(std::make_unique<MeterController>(nullptr, QPoint(0, 0), litImage(), QString(), 0));
        meters.back()->setMeter(i, setup->modelService());
    }
    ASSERT_EQ(setup->modelService()->startMeters(), S_OK);
    // Every meter shows several different levels as the device's values move.
    std::vector<std::set<int>> seen(meters.size());
    ASSERT_TRUE(pumpUntil([&] {
        bool all = true;
        for (size_t i = 0; i < meters.size(); ++i) {
            seen[i].insert(meters[i]->levelSegments());
            all = all && seen[i].size() >= 3;
        }
        return all;
    }));
    setup->modelService()->stopMeters();
}

} // namespace
