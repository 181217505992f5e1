/*
 * Shows a level bar and a peak mark fed by meter batches from the model service. MeterObserver
 * hands each batch to onMeterValues, which picks this meter's pair and posts it as an event, so
 * widget state changes only in the widget's own thread. customEvent passes the pair to setLevels,
 * which turns it into segment counts, and paintEvent draws those from the lit image. setMeter has
 * to be called with a service before any values arrive.
 */
#include "app/mixer/MeterController.h"

#include <QCoreApplication>
#include <QPainter>

#include <array>
#include <span>

namespace qb::app {

namespace {

// 8169 is 0 dB, one dB is 102.4 units; each table ends with the over limit 32768.
constexpr std::array<int, 30> kScale0 { 2026, 2435, 2845, 3255, 3664, 4073, 4483, 4790, 5098, 5404, 5712,
    6019, 6326, 6531, 6736, 6838, 6941, 7043, 7145, 7247, 7350, 7453, 7555, 7657, 7760, 7862, 7965, 8067,
    8169, 32768 };
constexpr std::array<int, 37> kScale1 { 2026, 2435, 2845, 3255, 3562, 3869, 4176, 4483, 4688, 4893, 5098,
    5302, 5507, 5712, 5865, 6019, 6173, 6326, 6429, 6531, 6633, 6736, 6838, 6941, 7043, 7145, 7247, 7350,
    7453, 7555, 7657, 7760, 7862, 7965, 8067, 8169, 32768 };
constexpr std::array<int, 53> kScale2 { 2026, 2435, 2845, 3050, 3255, 3459, 3664, 3869, 4022, 4176, 4329,
    4483, 4637, 4790, 4944, 5098, 5251, 5404, 5558, 5712, 5865, 6019, 6173, 6326, 6429, 6531, 6633, 6736,
    6838, 6941, 7043, 7145, 7196, 7247, 7299, 7350, 7401, 7453, 7504, 7555, 7606, 7657, 7708, 7760, 7811,
    7862, 7913, 7965, 8016, 8067, 8118, 8169, 32768 };

// The table with its limit entry; empty for an unknown scale type.
std::span<const int> table(int scaleType)
{
    switch (scaleType) {
    case 0:
        return kScale0;
    case 1:
        return kScale1;
    case 2:
        return kScale2;
    default:
        return {};
    }
}

QImage loadImage(const QString& path)
{
    return path.isEmpty() ? QImage() : QImage(path);
}

} // namespace

HRESULT MeterObserver::onMeterValues(const int32_t* values, uint32_t count)
{
    owner_->onMeterValues(values, count);
    return S_OK;
}

MeterEvent::~MeterEvent() = default;

MeterController::MeterController(QWidget* parent, QPoint position, const QString& litImagePath,
    const QString& unlitImagePath, int scaleType)
    : QWidget(parent)
    , unlit_(loadImage(unlitImagePath))
    , lit_(loadImage(litImagePath))
    , scaleType_(scaleType)
{
    // The lit image sets the widget's size, so an image that fails to load leaves it with no area.
    setGeometry(QRect(position, lit_.size()));
}

MeterController::~MeterController()
{
    // service_ is set only together with an observer, so this one test covers both. Unregister
    // before deleting, and release last, because unregistering still needs the service.
    if (service_) {
        service_->removeMeterObserver(observer_);
        delete observer_;
        service_->Release();
    }
}

void MeterController::setMeter(int index, IModelService* service)
{
    index_ = std::uint16_t(index);
    // A null service changes only the index; an existing registration stays and delivers the new
    // pair.
    if (!service)
        return;
    // The old observer leaves the old service before service_ is replaced below. The reference
    // count changes only when the service differs.
    if (observer_) {
        service_->removeMeterObserver(observer_);
        delete observer_;
    }
    observer_ = new MeterObserver(this);
    if (service != service_) {
        service->AddRef();
        if (service_)
            service_->Release();
        service_ = service;
    }
    service_->addMeterObserver(observer_);
}

void MeterController::onMeterValues(const int32_t* values, uint32_t count)
{
    // The batch comes from the device: a short one holds no pair for this meter.
    const unsigned index = index_.load();
    // Index 7 reads values 14 and 15, so it needs a count of at least 16.
    if (index > 7 || !values || count < 2 * index + 2)
        return;
    QCoreApplication::postEvent(this, new MeterEvent(values[2 * index], values[2 * index + 1]));
}

void MeterController::customEvent(QEvent* event)
{
    if (event->type() != eventType(kMeterEvent))
        return;
    if (const auto* meter = dynamic_cast<MeterEvent*>(event))
        setLevels(meter->level(), meter->peak());
}

int MeterController::tableSize(int scaleType)
{
    const auto t = table(scaleType);
    // Leaves out the limit entry, which gives 29, 36 and 52 segments for types 0, 1 and 2.
    return t.empty() ? 0 : int(t.size()) - 1;
}

int MeterController::levelToSegments(int scaleType, int value)
{
    const auto t = table(scaleType);
    if (t.empty())
        return 0;
    // Only the low 16 bits count, so the comparison never sees a negative number.
    const int v = int(std::uint16_t(value));
    int low = 0;
    int high = tableSize(scaleType);
    // Binary search for the number of entries not above v; entries before low are known not to
    // exceed it. In scale 0, 3000 reaches 2026, 2435 and 2845 and gives 3, 8169 gives 29, and
    // 32768 gives 30, one more than the table size, which means over.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (v < t[mid])
            high = mid;
        else
            low = mid + 1;
    }
    if (v >= t[high])
        return high + 1;
    if (v >= t[low])
        return low + 1;
    return low;
}

void MeterController::setLevels(int level, int peak)
{
    level_ = level;
    peak_ = peak;
    const auto levelSegments = std::uint16_t(levelToSegments(scaleType_, level));
    const auto peakSegments = std::uint16_t(levelToSegments(scaleType_, peak));
    // Values within one step need no repaint: in scale 0, 2900 and 3000 both give 3 segments.
    if (levelSegments == levelSegments_ && peakSegments == peakSegments_)
        return;
    levelSegments_ = levelSegments;
    peakSegments_ = peakSegments;
    ++updates_;
    update();
}

void MeterController::paintEvent(QPaintEvent*)
{
    const int n = tableSize(scaleType_);
    if (n == 0)
        return;
    const int h = height();
    const int w = width();
    const int level = levelSegments_;
    const int peak = peakSegments_;
    // Segments are two rows apart and the lowest takes one row, so 3 segments fill 5 rows from the
    // bottom. Over fills the full height.
    const int bar = level > n ? h : std::max(0, 2 * level - 1);
    int position = 0;
    int mark = 0;
    if (peak > n) {
        position = h;
        mark = scaleType_ == 2 ? 6 : 5;
    } else {
        // Peak 10 gives position 19 and a mark covering the two rows from h - 19; peak 0 gives -1
        // and draws no mark.
        position = 2 * peak - 1;
        mark = peak >= 2 ? 2 : (peak == 1 ? 1 : 0);
        if (position < 0) {
            position = 0;
            mark = 0;
        }
    }
    QPainter painter(this);
    if (!unlit_.isNull())
        painter.drawImage(QPoint(0, 0), unlit_);
    if (mark > 0) {
        const QRect rows(0, h - position, w, mark);
        // Source and target are the same rectangle, so the lit image shows in place instead of
        // being scaled.
        painter.drawImage(rows, lit_, rows);
    }
    if (bar > 0) {
        const QRect rows(0, h - bar, w, bar);
        painter.drawImage(rows, lit_, rows);
    }
}

} // namespace qb::app
