/*
 * Turns parameter-change events into signals: binding makes the events arrive, customEvent unpacks
 * the value and emits both signals, and the receiver hears the one it was connected to.
 */
#include "app/areas/NotificationController.h"

#include "app/console/ParamChangeEvent.h"

#include <cstring>

namespace qb::app {

NotificationController::NotificationController(IQBMemAPI* api, QWidget* receiver, std::uint16_t address,
    std::uint16_t channel, const char* slotSignature, Qt::ConnectionType connectionType)
    : AbstractController(receiver)
    , receiver_(receiver)
    , slotSignature_(slotSignature)
{
    hide();
    if (!api)
        return;
    if (receiver_ && slotSignature_) {
        // The match is case-sensitive: "1setLevel(UINT32)" gets the value, while a slot spelled
        // with quint32 would be paired with the argumentless signal and fail to connect.
        if (std::strstr(slotSignature_, "UINT32"))
            connect(this, SIGNAL(notification(UINT32)), receiver_, slotSignature_, connectionType);
        else
            connect(this, SIGNAL(notification()), receiver_, slotSignature_, connectionType);
    }
    bindParameter(address, channel, api);
}

NotificationController::~NotificationController() = default;

void NotificationController::customEvent(QEvent* event)
{
    if (event->type() != eventType(kParamChangeEvent))
        return;
    if (const auto* change = dynamic_cast<ParamChangeEvent*>(event)) {
        Q_EMIT notification(UINT32(change->value()));
        Q_EMIT notification();
    }
}

} // namespace qb::app
