// A hidden parameter-bound watcher: every change of one device parameter is re-emitted as
// notification(UINT32) and notification(), one of which is connected to a slot of the
// receiver.
#pragma once

#include "app/console/AbstractController.h"

#include <QtGlobal>

#include <cstdint>

using UINT32 = quint32;

namespace qb::app {

class NotificationController : public AbstractController {
    Q_OBJECT
public:
    // A child of receiver, hidden. With a non-null api: connects notification(UINT32) to the
    // receiver's slotSignature (a SLOT() text) when that names "UINT32", else notification();
    // then binds (address, channel), so the current value arrives as the first notification.
    // With a null api it stays unconnected and unbound. [main-thread]
    NotificationController(IQBMemAPI* api, QWidget* receiver, std::uint16_t address, std::uint16_t channel,
        const char* slotSignature, Qt::ConnectionType connectionType);
    ~NotificationController() override;

Q_SIGNALS:
    void notification(UINT32 value);
    void notification();

protected:
    void customEvent(QEvent* event) override;

private:
    QWidget* receiver_;
    const char* slotSignature_;
};

} // namespace qb::app
