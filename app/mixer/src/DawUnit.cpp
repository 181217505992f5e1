/*
 * Shows channels 4 and 5 as one strip: the controls of ChStripBase serve the pair, and each
 * channel has its own meter. An output change moves the controls to that mix and then writes its
 * index to PatchDawMeter.
 */
#include "app/mixer/DawUnit.h"

#include "app/core/MixLayout.h"
#include "app/core/SetupData.h"
#include "app/mixer/MeterController.h"
#include "memapi/model/ParamAddress.h"

namespace qb::app {

DawUnit::DawUnit(QWidget* parent, SetupData* setupData)
    : ChStripBase(parent, 0, 4, 0, setupData)
{
    const QString lit = QStringLiteral(":/images/qb_318_meter_led_on.png");
    IModelService* model = setupData_ ? setupData_->modelService() : nullptr;
    left_ = new MeterController(this, QPoint(15, 20), lit, QString(), 0);
    left_->setMeter(4, model);
    right_ = new MeterController(this, QPoint(31, 20), lit, QString(), 0);
    right_->setMeter(5, model);
    if (setupData_)
        connect(setupData_, &SetupData::outputChannelChanged, this, &DawUnit::slotOutputChannelChanged);
}

void DawUnit::slotOutputChannelChanged(int output)
{
    // Checked before bindMix, which adds the index to parameter kinds without testing it.
    if (output < 0 || output >= kMixCount)
        return;
    bindMix(output);
    if (setupData_ && setupData_->memApi())
        setupData_->memApi()->setValue(mem::PatchDawMeter, 0, output, 0, 0, true);
}

} // namespace qb::app
