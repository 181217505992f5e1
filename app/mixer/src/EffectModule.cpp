/*
 * Runs the effect controls of one mixer strip: an on/off button, an edit button and a type menu.
 * User actions go through the click slots to EffectManager, and its change signals come back to
 * slots that set the buttons and ignore strips other than channel_. Type changes from SetupData
 * update the menu and, when an open editor is affected, close the old window at once and reopen it
 * later through a posted event. Handlers look the manager up each time and do nothing with it when
 * it is null.
 */
#include "app/mixer/EffectModule.h"

#include "app/console/ToggleButtonController.h"
#include "app/core/AppEvents.h"
#include "app/core/SetupData.h"
#include "app/mixer/ChoiceBox.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/StripStyle.h"

#include <QCoreApplication>

namespace qb::app {

namespace {

const char* const kTypeNames[] = { "Ch.Strip", "Clean", "Crunch", "Lead", "Drive" };

} // namespace

EffectModule::EffectModule(QWidget* parent, const QRect& geometry, int strip, SetupData* setupData,
    const QString& background, QPoint origin)
    : BaseStrip(parent, strip, setupData)
    , onOff_(new ToggleButtonController(this, origin, QStringLiteral(":/images/qb_btn_on.png"), false))
    , edit_(new ToggleButtonController(
          this, origin + QPoint(22, 0), QStringLiteral(":/images/qb_btn_e.png"), true))
    , typeMenu_(createChoiceBox(this, QRect(origin + QPoint(0, 26), QSize(44, 11))))
{
    setGeometry(geometry);
    setBackgroundImage(this, background);
    setFont(stripFont(this));
    onOff_->setToolTip(QStringLiteral("Activate Effect"));
    edit_->setEnabled(false);

    ChoiceLook look = stripSelectorLook(font());
    look.popupOffset = QPoint(0, 1);
    // With "Ch.Strip" alone (a linked strip) there is nothing to choose.
    look.openWithSingleItem = false;
    typeMenu_->setLook(look);
    for (const char* name : kTypeNames)
        typeMenu_->addItem(QString::fromLatin1(name));
    typeMenu_->setCurrentIndex(0, false);

    connect(onOff_, &ToggleButtonController::toggled, this, &EffectModule::slotOnOffBtnClicked);
    connect(edit_, &ToggleButtonController::toggled, this, &EffectModule::slotEditBtnClicked);
    connect(typeMenu_, &ChoiceBox::selected, this, &EffectModule::slotEffectTypeSelected);
    if (EffectManager* manager = effectManager()) {
        connect(manager, &EffectManager::effectOnOffValueChanged, this,
            &EffectModule::slotEffectOnOffValueChanged);
        connect(
            manager, &EffectManager::effectEditValueChanged, this, &EffectModule::slotEffectEditValueChanged);
    }
    if (setupData_)
        connect(setupData_, &SetupData::chFxTypeChanged, this, &EffectModule::slotUpdateChFxType);
}

int EffectModule::currentType() const
{
    // The menu index is the kind plus the type index within it, so kind 1 with type index 2
    // selects entry 3, "Lead".
    return setupData_ ? setupData_->chFxKind(channel_) + setupData_->chFxTypeIndex(channel_) : 0;
}

void EffectModule::slotOnOffBtnClicked(bool toggle)
{
    edit_->setEnabled(toggle);
    if (!toggle)
        setCheckedQuietly(edit_, false);
    if (EffectManager* manager = effectManager())
        manager->setChannelEffectOn(channel_, toggle);
}

void EffectModule::slotEditBtnClicked(bool toggle)
{
    // State 2 asks for an open editor and 1 for a closed one; slotEffectEditValueChanged reads the
    // same codes.
    if (EffectManager* manager = effectManager())
        manager->setWindowState(channel_, toggle ? 2 : 1);
}

void EffectModule::slotEffectTypeSelected(int type)
{
    EffectManager* manager = effectManager();
    if (!manager)
        return;
    // Resources are checked only while the effect is on. On refusal the menu returns to the stored
    // type with its signals blocked, so the correction cannot come back here as another selection,
    // and the previous blocking state is then put back.
    if (onOff_->isChecked() && !manager->checkResource(channel_, type)) {
        const bool blocked = typeMenu_->blockSignals(true);
        selectType(currentType());
        typeMenu_->blockSignals(blocked);
        return;
    }
    manager->changeEffectType(channel_, type);
}

void EffectModule::slotEffectOnOffValueChanged(int strip, bool on)
{
    if (strip != channel_)
        return;
    setCheckedQuietly(onOff_, on);
    // An "on" report leaves the edit button alone; its enabled state then comes from the click,
    // the edit report or a refresh.
    if (!on) {
        edit_->setEnabled(false);
        setCheckedQuietly(edit_, false);
    }
}

void EffectModule::slotEffectEditValueChanged(int strip, int buttonStatus)
{
    if (strip != channel_)
        return;
    // Status 0 disables the button, 1 leaves it enabled but unchecked, and 2 enables and checks
    // it.
    edit_->setEnabled(buttonStatus != 0);
    setCheckedQuietly(edit_, buttonStatus == 2);
    update();
}

void EffectModule::slotUpdateChFxType(int strip, int type)
{
    if (strip != channel_)
        return;
    if (!onOff_->isChecked() || !edit_->isChecked()) {
        selectType(type);
        return;
    }
    // Read the old index before selectType overwrites it, because closeTypeWindow needs the type
    // whose window is still open.
    const int current = typeMenu_->currentIndex();
    if (type != current)
        if (EffectManager* manager = effectManager())
            manager->closeTypeWindow(current);
    selectType(type);
    EffectManager* manager = effectManager();
    // Reopening waits for the event loop, so it runs after the current signal handling has
    // returned. Qt takes ownership of the posted event and deletes it.
    if (type != current && manager && manager->isEffectOn(channel_))
        QCoreApplication::postEvent(this, new QEvent(eventType(kChFxTypeUpdateEvent)));
}

void EffectModule::customEvent(QEvent* event)
{
    if (event->type() != eventType(kChFxTypeUpdateEvent))
        return;
    EffectManager* manager = effectManager();
    // The effect may have been switched off between posting and delivery, so its state is checked
    // again.
    if (!manager || !manager->isEffectOn(channel_))
        return;
    // In a pair only the even channel reopens the window: with 2 and 3 paired, channel 3 just
    // unchecks its edit button.
    if ((channel_ & 1) != 0 && setupData_ && setupData_->isPaired(channel_))
        setCheckedQuietly(edit_, false);
    else if (edit_->isChecked())
        manager->setWindowState(channel_, 2);
}

void EffectModule::slotChFxInsPrePatchChanged(UINT32)
{
    refreshOnOff();
}

void EffectModule::slotChFxInsPostPatchChanged(UINT32)
{
    refreshOnOff();
}

void EffectModule::refreshOnOff()
{
    EffectManager* manager = effectManager();
    if (!manager || channel_ < 0)
        return;
    const bool on = manager->isEffectOn(channel_);
    setCheckedQuietly(onOff_, on);
    edit_->setEnabled(on);
    if (!on)
        setCheckedQuietly(edit_, false);
}

void EffectModule::refresh()
{
    EffectManager* manager = effectManager();
    if (!manager || channel_ < 0)
        return;
    setCheckedQuietly(onOff_, manager->isEffectOn(channel_));
    selectType(currentType());
    // Takes its value from the on/off button, so that button has to be updated first.
    edit_->setEnabled(onOff_->isChecked());
    setCheckedQuietly(edit_, manager->isShowingChannel(channel_));
}

void EffectModule::updateChannel()
{
    BaseStrip::updateChannel();
    refresh();
}

void EffectModule::fillTypeMenu(bool paired)
{
    const int current = typeMenu_->currentIndex();
    typeMenu_->clearItems();
    for (int type = 0; type < (paired ? 1 : 5); ++type)
        typeMenu_->addItem(QString::fromLatin1(kTypeNames[type]));
    // Keeps the selection if it still fits; going from five entries to one turns index 3 into 0.
    typeMenu_->setCurrentIndex(current >= 0 && current < typeMenu_->count() ? current : 0, false);
}

void EffectModule::selectType(int type)
{
    // Refill only when the index lies past the end. With a single entry and an unpaired strip,
    // type 3 first restores all five names and then selects "Lead".
    if (type >= typeMenu_->count())
        fillTypeMenu(setupData_ && setupData_->isPaired(channel_));
    typeMenu_->setCurrentIndex(type, false);
}

} // namespace qb::app
