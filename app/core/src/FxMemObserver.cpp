/*
 * Turns each value change into an FxEvent posted to the receiver, which handles it later in its
 * own thread's event loop.
 */
#include "app/core/FxMemObserver.h"

#include "app/core/FxEvent.h"

#include <QCoreApplication>

namespace qb::app {

FxMemObserver::FxMemObserver(QObject* receiver)
    : receiver_(receiver)
{
}

HRESULT FxMemObserver::onValueChanged(
    std::uint16_t address, std::uint16_t channel, std::int32_t value, const char16_t*)
{
    if (!receiver_)
        return E_FAIL;
    QCoreApplication::postEvent(receiver_, new FxEvent(address, channel, value));
    return S_OK;
}

} // namespace qb::app
