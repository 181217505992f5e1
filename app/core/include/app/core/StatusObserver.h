// The area manager's status observer: each device status report becomes a posted
// StatusObserverEvent to the receiver (the area manager).
#pragma once

#include "app/core/UncountedObserver.h"
#include "memapi/IQBMemAPI.h"

#include <cstdint>

class QObject;

namespace qb::app {

// Index of a sample rate in Hz: 44100 0, 48000 1, 88200 2, 96000 3, 176400 4, 192000 5;
// -1 for any other rate.
int sampleRateIndex(std::int32_t hz);

class StatusObserver : public UncountedObserver<IStatusObserver> {
public:
    explicit StatusObserver(QObject* receiver);

    // [receive-thread | driver-thread, lock held] Posts, by type: 0 event 1007 (value), 1 event
    // 1010, 2 event 1012 (value), 3 event 1013 (the rate's index); other types post nothing.
    // E_FAIL for a null receiver or a rate without an index (nothing posted); else 0.
    HRESULT onStatusChanged(std::uint32_t type, const void* data, std::int32_t value) override;

private:
    QObject* receiver_;
};

} // namespace qb::app
