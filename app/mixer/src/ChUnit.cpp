/*
 * Joins two neighbouring channel strips with a link button and keeps their pairing in step with
 * the device. A click prepares the effect windows, adapts the second strip, writes ChPairOnf and
 * lets the effect manager finish. A pair notification takes the other way: it sets the button
 * silently and updates the strips and the manager without writing.
 */
#include "app/mixer/ChUnit.h"

#include "app/areas/NotificationController.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/SetupData.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/EffectModule.h"
#include "app/mixer/StripStyle.h"
#include "memapi/model/ParamAddress.h"

#include <QPainter>

namespace qb::app {

ChUnit::ChUnit(
    QWidget* parent, int firstStrip, SetupData* setupData, const QRect& geometry, const QString& background)
    : QWidget(parent)
    , setupData_(setupData)
    , stripIndex_(firstStrip)
    , channel_(SetupData::layoutChannel(firstStrip))
    , gap_(QStringLiteral(":/images/qb_318_back_gap.png"))
{
    setGeometry(geometry);
    setBackgroundImage(this, background);
    first_ = new ChStrip(this, firstStrip, setupData);
    first_->setGeometry(0, 0, 51, height());
    second_ = new ChStrip(this, firstStrip + 1, setupData);
    second_->setGeometry(51, 0, 49, height());
    // Created after the strips, so it lies on top of them where it crosses the seam at x = 51.
    link_
        = new ToggleButtonController(this, QPoint(38, 0), QStringLiteral(":/images/qb_btn_link.png"), false);
    link_->setToolTip(QStringLiteral("Link Channels"));
    connect(link_, &ToggleButtonController::toggled, this, &ChUnit::slotLinkBtnClicked);
    new NotificationController(setupData ? setupData->memApi() : nullptr, this, mem::ChPairOnf,
        std::uint16_t(first_->deviceChannel()), SLOT(slotChPair(UINT32)), Qt::AutoConnection);
    if (setupData_)
        connect(setupData_, &SetupData::digitalLayoutChanged, this, &ChUnit::slotDigitalLayoutChanged);
}

void ChUnit::slotChPair(UINT32 value)
{
    const bool linked = value != 0;
    // Without the block, setting the button from a notification would run slotLinkBtnClicked and
    // write the value back to the device.
    const bool blocked = link_->blockSignals(true);
    link_->setChecked(linked);
    link_->blockSignals(blocked);
    first_->effectModule()->fillTypeMenu(linked);
    second_->linkChanged(linked);
    if (setupData_)
        if (auto* manager = dynamic_cast<EffectManager*>(setupData_->effectManager()))
            manager->pairChanged(channel_, linked);
    update();
}

void ChUnit::slotLinkBtnClicked(bool on)
{
    auto* manager = setupData_ ? dynamic_cast<EffectManager*>(setupData_->effectManager()) : nullptr;
    // Has to come before the pairing is written, while the second channel's window can still be
    // judged on its own. finishLink follows the write, because it asks the device about resources
    // for the linked state.
    if (manager)
        manager->prepareLink(channel_, on);
    second_->linkChanged(on);
    update();
    if (setupData_ && setupData_->memApi())
        setupData_->memApi()->setValue(
            mem::ChPairOnf, std::uint16_t(first_->deviceChannel()), on ? 1 : 0, 0, 0, true);
    if (manager)
        manager->finishLink(channel_, on);
}

void ChUnit::slotDigitalLayoutChanged()
{
    // A position without a channel in the new layout yields -1 and has nothing to link.
    channel_ = SetupData::layoutChannel(stripIndex_);
    link_->setVisible(channel_ != -1);
}

void ChUnit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (first_->channel() < 0) {
        painter.fillRect(rect(), QColor(38, 38, 38));
        return;
    }
    // The gap image covers the seam between the strips, so leaving it out makes a linked pair look
    // joined; this is why each pairing change calls update().
    if (!link_->isChecked())
        painter.drawImage(QPoint(49, 13), gap_);
}

} // namespace qb::app
