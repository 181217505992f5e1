/*
 * Translates status callbacks into Qt events and posts them to one receiver, so the calling thread
 * returns without waiting for the handler.
 */
#include "app/core/StatusObserver.h"

#include "app/core/AppEvents.h"
#include "app/core/StatusObserverEvent.h"

#include <QCoreApplication>

namespace qb::app {

int sampleRateIndex(std::int32_t hz)
{
    // The position in this table is the value the receiver gets, so the order matters: 96000
    // travels as 3.
    static constexpr std::int32_t kRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };
    for (int i = 0; i < int(std::size(kRates)); ++i)
        if (kRates[i] == hz)
            return i;
    return -1;
}

StatusObserver::StatusObserver(QObject* receiver)
    : receiver_(receiver)
{
}

HRESULT StatusObserver::onStatusChanged(std::uint32_t type, const void*, std::int32_t value)
{
    if (!receiver_)
        return E_FAIL;
    AppEventType event;
    switch (type) {
    case kMemStatusWord:
        event = kStoreCompletedEvent;
        break;
    case kMemStatusVersions:
        event = kDeviceReadyEvent;
        break;
    case kMemStatusPresence:
        event = kConnectionStatusEvent;
        break;
    case kMemStatusSampleRate:
        event = kSampleRateEvent;
        // A rate outside the table, such as 32000, becomes -1 here and posts nothing.
        value = sampleRateIndex(value);
        if (value < 0)
            return E_FAIL;
        break;
    default:
        return S_OK;
    }
    // The event queue takes ownership of the event.
    QCoreApplication::postEvent(receiver_, new StatusObserverEvent(eventType(event), value));
    return S_OK;
}

} // namespace qb::app
