// An effect window's memory observer: each change becomes a posted FxEvent to the window.
#pragma once

#include "app/core/UncountedObserver.h"
#include "memapi/IQBMemAPI.h"

#include <cstdint>

class QObject;

namespace qb::app {

class FxMemObserver : public UncountedObserver<IMemObserver> {
public:
    explicit FxMemObserver(QObject* receiver);

    // [any-thread, lock held] Posts FxEvent(address, channel, value); the text is not used.
    // E_FAIL for a null receiver, else 0.
    HRESULT onValueChanged(
        std::uint16_t address, std::uint16_t channel, std::int32_t value, const char16_t* text) override;

private:
    QObject* receiver_;
};

} // namespace qb::app
