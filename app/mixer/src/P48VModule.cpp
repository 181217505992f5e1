/*
 * Shows an indicator picture with an LED label on top that follows the mem::HaP48VOnf parameter of
 * one device channel. Notifications arrive in slotParamChanged, which compares them with lit_ and
 * shows or hides the LED.
 */
#include "app/mixer/P48VModule.h"

#include "app/areas/NotificationController.h"
#include "app/console/LabelController.h"
#include "app/core/SetupData.h"
#include "memapi/model/ParamAddress.h"

#include <QPainter>

namespace qb::app {

P48VModule::P48VModule(QWidget* parent, QPoint position, int deviceChannel, SetupData* setupData)
    : QWidget(parent)
    , background_(QStringLiteral(":/images/qb_back_48v.png"))
    , led_(new LabelController(this, QPoint(3, 10), QStringLiteral(":/images/qb_led_48v_on.png"), false))
{
    setGeometry(QRect(position, QSize(15, 21)));
    led_->hide();
    // SLOT() names the slot as text, so renaming slotParamChanged or changing its argument type is
    // not caught by the compiler.
    new NotificationController(setupData ? setupData->memApi() : nullptr, this, mem::HaP48VOnf,
        std::uint16_t(deviceChannel), SLOT(slotParamChanged(UINT32)), Qt::AutoConnection);
}

void P48VModule::slotParamChanged(UINT32 value)
{
    // Any nonzero value counts as lit; a value that leaves the state unchanged causes no repaint.
    if ((value != 0) == lit_)
        return;
    lit_ = value != 0;
    led_->setVisible(lit_);
    update();
}

void P48VModule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), background_);
}

} // namespace qb::app
