// An effect parameter changed by the device (event 1001), on its way to an effect window.
#pragma once

#include "app/core/AppEvents.h"

#include <cstdint>

namespace qb::app {

class FxEvent : public QEvent {
public:
    FxEvent(std::uint16_t address, std::uint16_t channel, std::int32_t value)
        : QEvent(eventType(kFxEvent))
        , address_(address)
        , channel_(channel)
        , value_(value)
    {
    }
    ~FxEvent() override;

    std::uint16_t address() const { return address_; } // parameter address 0..162
    std::uint16_t channel() const { return channel_; }
    std::int32_t value() const { return value_; }

private:
    std::uint16_t address_;
    std::uint16_t channel_;
    std::int32_t value_;
};

} // namespace qb::app
