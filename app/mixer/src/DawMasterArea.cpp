/*
 * Sets the DAW, master and output units side by side on black, with the headphone unit below the
 * output unit, and connects the master unit with the reverb's manager. Requests for the editor go
 * to the manager, and its state changes come back to the master unit.
 */
#include "app/mixer/DawMasterArea.h"

#include "app/console/MasterEffectManager.h"
#include "app/core/SetupData.h"
#include "app/mixer/DawUnit.h"
#include "app/mixer/HeadPhoneUnit.h"
#include "app/mixer/MasterUnit.h"
#include "app/mixer/OutputUnit.h"

namespace qb::app {

DawMasterArea::DawMasterArea(QWidget* parent, SetupData* setupData)
    : BaseArea(parent, setupData)
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    setPalette(palette);
    daw_ = new DawUnit(this, setupData);
    daw_->setGeometry(4, 0, 49, 448);
    master_ = new MasterUnit(this, setupData);
    master_->setGeometry(55, 0, 67, 448);
    // With no setup data or a manager of another type the cast gives null, and the units are built
    // without this connection.
    if (auto* reverb
        = setupData ? dynamic_cast<MasterEffectManager*>(setupData->masterEffectManager()) : nullptr) {
        connect(master_, &MasterUnit::reverbEditorRequested, reverb, &MasterEffectManager::openWindow);
        connect(reverb, &MasterEffectManager::effectEditValueChanged, master_,
            &MasterUnit::slotEffectEditValueChanged);
    }
    output_ = new OutputUnit(this, setupData);
    output_->setGeometry(124, 0, 49, 106);
    headPhone_ = new HeadPhoneUnit(this, setupData);
    headPhone_->setGeometry(126, 108, 47, 340);
}

} // namespace qb::app
