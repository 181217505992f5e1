/*
 * Adds to the common strip controls what an input channel needs: icon, HPF and phase buttons,
 * insert-point selector, meter and effect module. User choices go from the selector into SetupData
 * and on to EffectManager, while device notifications come back through patchChanged, which
 * updates the module, SetupData and the selector. Both directions share the insert point stored in
 * SetupData, so display updates run with the selector's signals blocked. A change of the output
 * rebinds the mix controls and then refreshes the send mask.
 */
#include "app/mixer/ChStrip.h"

#include "app/areas/NotificationController.h"
#include "app/console/LabelController.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MixLayout.h"
#include "app/core/SetupData.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/EffectModule.h"
#include "app/mixer/MeterController.h"
#include "app/mixer/P48VModule.h"
#include "app/mixer/SendModule.h"
#include "app/mixer/StripStyle.h"
#include "memapi/model/ParamAddress.h"

namespace qb::app {

namespace {

// The input-type icons by strip group; one copy for all strips (labels keep a pointer).
QImage* groupIcon(int group)
{
    // Built on the first call and kept until the program ends, so the pointers handed to the
    // labels stay valid. An unknown group or an image that failed to load yields nullptr, and the
    // constructor then makes no label.
    static QImage icons[] = { QImage(QStringLiteral(":/images/qb_icon_analog.png")),
        QImage(QStringLiteral(":/images/qb_icon_line.png")),
        QImage(QStringLiteral(":/images/qb_icon_adat.png")),
        QImage(QStringLiteral(":/images/qb_icon_spdif.png")) };
    return group >= 0 && group < 4 && !icons[group].isNull() ? &icons[group] : nullptr;
}

} // namespace

ChStrip::ChStrip(QWidget* parent, int stripIndex, SetupData* setupData)
    : ChStripBase(parent, stripIndex, setupData)
{
    IQBMemAPI* api = setupData_ ? setupData_->memApi() : nullptr;
    const auto device = std::uint16_t(deviceChannel_);
    const int group = SetupData::stripGroup(channel_);
    if (channel_ >= 0 && groupIcon(group))
        icon_ = new LabelController(this, QPoint(24, 18), groupIcon(group), false);
    // Channels 0 to 3 get a phase button, but only 0 and 1 get the HPF as well. A strip without a
    // channel (-1) gets neither.
    if (channel_ >= 0 && channel_ <= 3) {
        if (channel_ <= 1) {
            hpf_ = new ToggleButtonController(
                this, QPoint(25, 42), QStringLiteral(":/images/qb_btn_hpf.png"), false);
            hpf_->setToolTip(QStringLiteral("HPF"));
            hpf_->bindParameter(mem::ChHpfOnf, device, api);
        }
        phase_ = new ToggleButtonController(
            this, QPoint(25, 64), QStringLiteral(":/images/qb_btn_phase.png"), false);
        phase_->setToolTip(QStringLiteral("Phase"));
        phase_->bindParameter(mem::ChPhaseOnf, device, api);
    }
    insertSelector_ = createStripSelector(this, QRect(3, 88, 43, 11), stripFont(this));
    insertSelector_->addItem(QStringLiteral("INS.FX"));
    insertSelector_->addItem(QStringLiteral("MON.FX"));
    insertSelector_->show();
    // Set before the connect below, so the initial choice can't run slotEffectInsertPointChanged
    // and overwrite the stored point.
    insertSelector_->setCurrentIndex(0, true);
    connect(
        insertSelector_, &PopupMenuBoxController2::selected, this, &ChStrip::slotEffectInsertPointChanged);
    if (setupData_)
        connect(setupData_, &SetupData::fxInsPointChanged, this, &ChStrip::slotUpdateEffectInsertPoint);

    meter_ = new MeterController(
        this, QPoint(10, 20), QStringLiteral(":/images/qb_318_meter_led_on.png"), QString(), 0);
    meter_->setMeter(channel_, setupData_ ? setupData_->modelService() : nullptr);
    effectModule_ = new EffectModule(this, QRect(2, 103, 45, 42), stripIndex_, setupData_,
        QStringLiteral(":/images/qb_318_back_effect.png"), QPoint(1, 2));
    if (channel_ >= 0 && channel_ <= 1)
        p48v_ = new P48VModule(this, QPoint(8, 333), 0, setupData_);
    if (setupData_)
        connect(setupData_, &SetupData::outputChannelChanged, this, &ChStrip::slotOutputChannelChanged);

    // The slots are named as text, so the compiler does not notice when a slot is renamed or its
    // argument changes; keep these strings in step with the declarations.
    new NotificationController(
        api, this, mem::PatchFxSend, 0, SLOT(slotUpdateReverbSend()), Qt::AutoConnection);
    new NotificationController(api, this, mem::ChFxInsPrePatch, device,
        SLOT(slotChFxInsPrePatchChanged(UINT32)), Qt::AutoConnection);
    new NotificationController(api, this, mem::ChFxInsPostPatch, device,
        SLOT(slotChFxInsPostPatchChanged(UINT32)), Qt::AutoConnection);
    new NotificationController(api, this, mem::ChGtrFxInsPrePatch, device,
        SLOT(slotChGtrFxInsPrePatchChanged(UINT32)), Qt::AutoConnection);
    new NotificationController(api, this, mem::ChGtrFxInsPostPatch, device,
        SLOT(slotChGtrFxInsPostPatchChanged(UINT32)), Qt::AutoConnection);
}

void ChStrip::slotOutputChannelChanged(int output)
{
    // Another index would name other parameters than a mix's.
    if (output < 0 || output >= kMixCount || channel_ < 0)
        return;
    // The base class moves the controls to the new mix; the mask is compared again because it
    // depends on which mix is shown.
    bindMix(output);
    slotUpdateReverbSend();
}

void ChStrip::slotUpdateReverbSend()
{
    if (!setupData_ || !setupData_->memApi() || !sendModule())
        return;
    // Starts at -1, which is no mix index, so a read that leaves it untouched can't match a valid
    // output. With 1 read back, the mask is hidden while output 1 is shown and visible for output
    // 2.
    std::int32_t routed = -1;
    setupData_->memApi()->getValue(mem::PatchFxSend, 0, &routed, 0);
    sendModule()->setMaskHidden(routed == setupData_->outputChannel());
}

void ChStrip::showInsertPoint(int point)
{
    // Blocking keeps a point that came from the model or device from being handled as a user's
    // choice. The earlier blocking state is put back instead of plain false, so a caller that had
    // already blocked the selector keeps it blocked.
    const bool blocked = insertSelector_->blockSignals(true);
    insertSelector_->setCurrentIndex(point, false);
    insertSelector_->blockSignals(blocked);
}

void ChStrip::slotUpdateEffectInsertPoint(int channel, int point)
{
    if (channel == channel_)
        showInsertPoint(point);
}

// Stores the user's point, then passes it on by one of two ways. With an effect running, the
// manager inserts it again at the new point; with none, there is nothing to insert and only the
// paired partner's stored point has to follow.
void ChStrip::slotEffectInsertPointChanged(int point)
{
    if (channel_ < 0 || !setupData_)
        return;
    const int stored = point != 0 ? 1 : 0;
    setupData_->setFxInsPoint(channel_, stored);
    EffectManager* manager = effectManager();
    // The exclusive or finds the partner in both directions: 2 gives 3, and 3 gives 2.
    if (manager && manager->isEffectOn(channel_))
        manager->setInsertPoint(channel_, point);
    else if (setupData_->isPaired(channel_))
        setupData_->setFxInsPoint(channel_ ^ 1, stored);
}

// Common end of the four patch notifications: point is 0 for pre and 1 for post, and guitar tells
// which effect kind the notification belongs to.
void ChStrip::patchChanged(UINT32 value, int point, bool guitar)
{
    if (point == 0)
        effectModule_->slotChFxInsPrePatchChanged(value);
    else
        effectModule_->slotChFxInsPostPatchChanged(value);
    // Zero reaches the effect module above but leaves the stored point and type alone, so an
    // effect switched on again uses the former ones.
    if (value == 0 || channel_ < 0 || !setupData_)
        return;
    setupData_->setFxInsPoint(channel_, point);
    showInsertPoint(point);
    if (!guitar) {
        setupData_->setChFxType(channel_, 0);
        return;
    }
    // The patch value does not supply the guitar model here, so it is read from GtrFxType; without
    // an API it stays 0.
    std::int32_t model = 0;
    if (setupData_->memApi())
        setupData_->memApi()->getValue(mem::GtrFxType, 0, &model, 0);
    setupData_->slotChGtrFxTypeChanged(UINT32(model));
}

void ChStrip::slotChFxInsPrePatchChanged(UINT32 value)
{
    patchChanged(value, 0, false);
}

void ChStrip::slotChFxInsPostPatchChanged(UINT32 value)
{
    patchChanged(value, 1, false);
}

void ChStrip::slotChGtrFxInsPrePatchChanged(UINT32 value)
{
    patchChanged(value, 0, true);
}

void ChStrip::slotChGtrFxInsPostPatchChanged(UINT32 value)
{
    patchChanged(value, 1, true);
}

void ChStrip::linkChanged(bool linked)
{
    if (channel_ < 0 || !setupData_)
        return;
    if (!linked) {
        effectModule_->show();
        return;
    }
    effectModule_->hide();
    // Clearing the lowest bit gives the pair's first channel and setting it gives the second: for
    // channel 3 these are 2 and 3. The second channel takes over the first one's point and type.
    const int first = channel_ & ~1;
    setupData_->setFxInsPoint(channel_ | 1, setupData_->fxInsPoint(first));
    const int kind = setupData_->chFxKind(first);
    // The stored type is 0 for kind 0 and otherwise one more than the type index, so index 2 is
    // passed as 3.
    setupData_->setChFxType(channel_ | 1, kind == 0 ? 0 : 1 + setupData_->chFxTypeIndex(first));
}

} // namespace qb::app
