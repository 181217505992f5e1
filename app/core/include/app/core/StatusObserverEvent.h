// A device status report on its way to the GUI thread (events 1007, 1010, 1012, 1013).
#pragma once

#include <QEvent>

#include <cstdint>

namespace qb::app {

class StatusObserverEvent : public QEvent {
public:
    StatusObserverEvent(QEvent::Type type, std::int32_t value)
        : QEvent(type)
        , value_(value)
    {
    }
    ~StatusObserverEvent() override;

    // 1007: the 21-bit status word; 1010: unused; 1012: non-zero device present, 0 gone;
    // 1013: sample-rate index 0..5.
    std::int32_t value() const { return value_; }

private:
    std::int32_t value_;
};

} // namespace qb::app
