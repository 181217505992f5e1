// A new value of a bound parameter (event 1005), posted by the control's memory observer and
// handled by the control on the GUI thread.
#pragma once

#include "app/core/AppEvents.h"

#include <QString>

#include <cstdint>

namespace qb::app {

class ParamChangeEvent : public QEvent {
public:
    ParamChangeEvent(std::int32_t value, QString text)
        : QEvent(eventType(kParamChangeEvent))
        , value_(value)
        , text_(std::move(text))
    {
    }
    ~ParamChangeEvent() override;

    std::int32_t value() const { return value_; }
    // The server's display text of the value; empty when it gave none.
    const QString& text() const { return text_; }

private:
    std::int32_t value_;
    QString text_;
};

} // namespace qb::app
