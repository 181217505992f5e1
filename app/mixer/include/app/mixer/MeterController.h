// An LED level meter of the console: picks its (level, peak) pair out of every meter batch
// the device sends, carries it to the GUI thread as a MeterEvent (1006), turns both into
// lit-segment counts with a threshold table and repaints only when a count changed. Each
// segment is two pixel rows of the lit image counted from the bottom.
#pragma once

#include "app/core/AppEvents.h"
#include "app/core/UncountedObserver.h"
#include "memapi/IQBMemAPI.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>

namespace qb::app {

class MeterController;

// The controller's meter observer; owned by it, not reference-counted.
class MeterObserver : public UncountedObserver<IMeterObserver> {
public:
    explicit MeterObserver(MeterController* owner)
        : owner_(owner)
    {
    }
    // [receive-thread] Forwards to the controller; returns 0.
    HRESULT onMeterValues(const int32_t* values, uint32_t count) override;

private:
    MeterController* owner_;
};

class MeterEvent : public QEvent {
public:
    MeterEvent(int level, int peak)
        : QEvent(eventType(kMeterEvent))
        , level_(level)
        , peak_(peak)
    {
    }
    ~MeterEvent() override;
    int level() const { return level_; }
    int peak() const { return peak_; }

private:
    int level_;
    int peak_;
};

class MeterController : public QWidget {
    Q_OBJECT
public:
    // At position with the lit image's size; an empty path gives a null image. Scale type
    // 0, 1 or 2 chooses the threshold table (29, 36 or 52 thresholds).
    MeterController(QWidget* parent, QPoint position, const QString& litImagePath,
        const QString& unlitImagePath, int scaleType);
    // Unregisters and deletes the observer and releases the service.
    ~MeterController() override;

    // [main-thread] Shows meter index (0..7) of service's batches; registers a new observer
    // (the old one is unregistered and deleted) and holds one reference on the service, also
    // when it is set again. A null service only stores the index.
    void setMeter(int index, IModelService* service);
    // [receive-thread] Posts the pair of the meter's index; nothing for an index above 7 or a
    // batch too short to hold the pair.
    void onMeterValues(const int32_t* values, uint32_t count);
    // [main-thread] Stores the values and repaints when a segment count changed.
    void setLevels(int level, int peak);

    // The number of thresholds of the table not above the low 16 bits of value, one more
    // for 32768 and above; 0 for an unknown scale type.
    static int levelToSegments(int scaleType, int value);
    // Thresholds of a scale type (0 for an unknown one).
    static int tableSize(int scaleType);

    int meterIndex() const { return index_; }
    int levelSegments() const { return levelSegments_; }
    int peakSegments() const { return peakSegments_; }
    // Repaints asked for by setLevels (each a call of update()).
    int updateCount() const { return updates_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    QImage unlit_;
    QImage lit_;
    int level_ = 0;
    int peak_ = 0;
    IModelService* service_ = nullptr;
    MeterObserver* observer_ = nullptr;
    // Read on the receive thread.
    std::atomic<std::uint16_t> index_ { 0 };
    int scaleType_;
    std::uint16_t levelSegments_ = 0;
    std::uint16_t peakSegments_ = 0;
    int updates_ = 0;
};

} // namespace qb::app
