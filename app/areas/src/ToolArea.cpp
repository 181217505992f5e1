/*
 * Builds the editor's tool strip and turns its buttons, scene list, popup menu and shortcuts into
 * calls on the scene memory and the setup data. File, import, store and view commands first ask
 * gate(), which reads the enabled state of the scene list, so disabling that one widget also
 * blocks the shortcuts. A recall or a store disables the list and the store button until
 * finishStore() runs, at the latest from a timer; blind mode disables them along with the menu and
 * view buttons. In offline mode neither lock is applied. The scene memory holds the names and the
 * current slot, and the strip is redrawn from it after each change of scenes.
 */
#include "app/areas/ToolArea.h"

#include "app/areas/ImportSceneDlg.h"
#include "app/areas/SceneStoreDlg.h"
#include "app/console/ButtonGroup.h"
#include "app/console/CMenuStyle.h"
#include "app/console/ComboBoxController.h"
#include "app/console/LabelController.h"
#include "app/console/PushButtonController.h"
#include "app/console/QBUtilities.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MyMessageBox.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

namespace qb::app {

namespace {

// Upper limit of the lock after a recall or store: ten seconds after the first command the timer
// calls finishStore() by itself.
constexpr int kStoreLockMs = 10000;
// Slots run from 0 to 20 inclusive, so the scene list has 21 entries.
constexpr int kLastSlot = 20;

PushButtonController* pushButton(QWidget* parent, QPoint position, const QString& image)
{
    return new PushButtonController(parent, position, image, true);
}

} // namespace

ToolArea::ToolArea(QWidget* parent, SetupData* setupData)
    : BaseArea(parent, setupData)
{
    setGeometry(0, 0, 481, 27);
    setAutoFillBackground(true);

    closeButton_ = pushButton(this, QPoint(6, 3), QStringLiteral(":/images/qb_btn_close.png"));
    // clicked is overloaded, so qOverload<>() is needed to pick the signal without arguments.
    connect(
        closeButton_, qOverload<>(&PushButtonController::clicked), this, &ToolArea::slotCloseButtonClicked);
    minimizeButton_ = pushButton(this, QPoint(25, 3), QStringLiteral(":/images/qb_btn_minimum.png"));
    connect(minimizeButton_, qOverload<>(&PushButtonController::clicked), this,
        &ToolArea::slotMinimizeButtonClicked);
    menuButton_ = pushButton(this, QPoint(54, 3), QStringLiteral(":/images/qb_btn_file.png"));
    connect(menuButton_, qOverload<>(&PushButtonController::clicked), this, &ToolArea::slotMenuButtonClicked);
    storeButton_ = pushButton(this, QPoint(253, 3), QStringLiteral(":/images/qb_btn_store.png"));
    connect(storeButton_, qOverload<>(&PushButtonController::clicked), this,
        &ToolArea::slotSceneStoreButtonClicked);
    helpButton_ = pushButton(this, QPoint(455, 3), QStringLiteral(":/images/qb_btn_question.png"));
    connect(
        helpButton_, qOverload<>(&PushButtonController::clicked), this, &ToolArea::slotQuestionButtonClicked);

    // The order matters: the position in this array is the button's id in the group, which is
    // passed to setViewType() and used as 0, 1 and 2 by the view shortcuts.
    const char* const viewImages[]
        = { ":/images/qb_btn_top_mix.png", ":/images/qb_btn_setting.png", ":/images/qb_btn_info.png" };
    viewGroup_ = new ButtonGroup(this);
    // The buttons stand 35 pixels apart, at x = 324, 359 and 394.
    for (int i = 0; i < 3; ++i) {
        viewButtons_[i] = new ToggleButtonController(
            this, QPoint(324 + 35 * i, 6), QString::fromLatin1(viewImages[i]), true);
        viewGroup_->addButton(viewButtons_[i]);
    }
    // The first button is checked before the signal is connected, so this initial choice does not
    // call setViewType().
    viewGroup_->setCheckedButton(0);
    connect(viewGroup_, &ButtonGroup::buttonChanged, this, &ToolArea::slotViewButtonChanged);

    const QFont font = NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM10 Bold"), 10);
    sceneNumber_ = new LabelController(this, QRect(74, 3, 30, 20));
    sceneNumber_->textColour = Qt::white;
    sceneNumber_->background = Qt::black;
    sceneNumber_->alignment = Qt::AlignCenter;
    sceneNumber_->setFont(font);

    // A QRect made from two points includes both corners: (6,10) to (26,24) is 21 by 15 pixels,
    // and (29,10) to (194,24) is 166 by 15.
    sceneList_ = new ComboBoxController(this, QRect(104, 3, 149, 20), QPoint(129, 0),
        QStringLiteral(":/images/qb_btn_pulldown.png"), QSize(187, 355), QPoint(6, 10),
        QStringLiteral(":/images/iom_bak_textbox_pulldown.png"), QRect(QPoint(6, 10), QPoint(26, 24)),
        QRect(QPoint(29, 10), QPoint(194, 24)), 1, true);
    sceneList_->listBackgroundPixmap = QPixmap(QStringLiteral(":/images/qb_back_pulldown.png"));
    sceneList_->background = Qt::black;
    sceneList_->textColour = Qt::white;
    sceneList_->disabledTextColour = Qt::white;
    sceneList_->listTextColour = QColor(153, 153, 153);
    sceneList_->listHighlightTextColour = Qt::white;
    sceneList_->popupOffset = QPoint(-35, 5);
    sceneList_->maxLength = kMaxSceneNameLength;
    sceneList_->setFont(font);
    // Filling from slot 0 upwards makes the list index equal to the slot number; the handlers
    // below use the index as a slot without converting it.
    for (int slot = 0; slot <= kLastSlot; ++slot)
        sceneList_->addItem(scenes()->sceneName(slot));
    connect(sceneList_, &ComboBoxBase::selected, this, &ToolArea::slotSceneListSelected);
    connect(sceneList_, &ComboBoxController::editTextChanged, this, &ToolArea::slotSceneNameEditTextChanged);
    // Needs the number label and the filled list, so it has to come after both are built.
    showScene(scenes()->currentScene());
    connect(setupData_, &SetupData::blindEnabled, this, &ToolArea::slotBlindEnabled);

    // Each slot is held as a member pointer without arguments, so a new shortcut only needs a row
    // here. The slots do their own gate() check, because a shortcut belongs to the strip and not
    // to the button it stands for.
    const struct {
        QKeyCombination key;
        void (ToolArea::*slot)();
    } shortcuts[] = {
        { Qt::CTRL | Qt::Key_O, &ToolArea::slotFileOpen },
        { Qt::CTRL | Qt::Key_S, &ToolArea::slotFileSave },
        { Qt::CTRL | Qt::Key_I, &ToolArea::slotImportScene },
        { Qt::CTRL | Qt::Key_T, &ToolArea::slotSceneStoreButtonClicked },
        { Qt::CTRL | Qt::Key_L, &ToolArea::slotSceneListOpen },
        { Qt::ALT | Qt::Key_F, &ToolArea::slotMenuButtonClicked },
        { Qt::ALT | Qt::Key_M, &ToolArea::slotMixerViewSelected },
        { Qt::ALT | Qt::Key_L, &ToolArea::slotMeterViewSelected },
        { Qt::ALT | Qt::Key_S, &ToolArea::slotSetupViewSelected },
        { Qt::ALT | Qt::Key_A, &ToolArea::slotAboutViewSelected },
    };
    for (const auto& shortcut : shortcuts)
        connect(new QShortcut(QKeySequence(shortcut.key), this), &QShortcut::activated, this, shortcut.slot);

    storeLockTimer_ = new QTimer(this);
    storeLockTimer_->setSingleShot(true);
    storeLockTimer_->setInterval(kStoreLockMs);
    connect(storeLockTimer_, &QTimer::timeout, this, &ToolArea::finishStore);
}

ToolArea::~ToolArea() = default;

SceneMemory* ToolArea::scenes() const
{
    return setupData_->sceneMemory();
}

// The scene list's enabled state doubles as the lock flag. QWidget::isEnabled() is also false
// while a parent is disabled, so disabling the whole strip closes the gate too.
bool ToolArea::gate() const
{
    return sceneList_->isEnabled();
}

// The setting is read anew on each call. A missing value counts as 1, which means online; a stored
// 0 means offline, and so does text that is not a number, because toInt() gives 0 for it.
bool ToolArea::isOfflineMode()
{
    const QSettings settings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"));
    return settings.value(QStringLiteral("useDriver"), 1).toInt() == 0;
}

// Brings list, name field and number label to one slot without changing the current scene in the
// scene memory. The name can be edited only if the slot holds data.
void ToolArea::showScene(int slot)
{
    sceneList_->setCurrentIndex(slot, false);
    sceneList_->editable = scenes()->hasSceneData(slot);
    sceneList_->update();
    sceneNumber_->text = QString::number(slot);
    sceneNumber_->update();
}

// Connected to both scene dialogs and called after opening a file or initializing. Slot 0 is left
// out and keeps the text it got in the constructor.
void ToolArea::slotUpdateSceneList()
{
    for (int slot = 1; slot <= kLastSlot; ++slot)
        sceneList_->setItemText(slot, scenes()->sceneName(slot));
    showScene(scenes()->currentScene());
}

// Ends the lock set by slotSendStoreSceneCommand(). Offline there was no lock, so there is nothing
// to undo.
void ToolArea::finishStore()
{
    if (isOfflineMode())
        return;
    // Without the stop, a lock ended after 3 seconds would leave the timer running, and the next
    // lock could end up to 7 seconds in instead of lasting its full time.
    storeLockTimer_->stop();
    sceneList_->setEnabled(true);
    storeButton_->setEnabled(true);
}

void ToolArea::slotSendStoreSceneCommand()
{
    if (isOfflineMode())
        return;
    // A running timer is not restarted: a second command 6 seconds after the first is unlocked 4
    // seconds later, so repeated commands cannot extend the lock.
    if (!storeLockTimer_->isActive())
        storeLockTimer_->start();
    sceneList_->setEnabled(false);
    storeButton_->setEnabled(false);
}

// Close, minimize and help stay usable in blind mode. Since the scene list is among the disabled
// controls, gate() also refuses the shortcuts.
void ToolArea::slotBlindEnabled(bool enabled)
{
    if (isOfflineMode())
        return;
    for (QWidget* control : std::initializer_list<QWidget*> {
             menuButton_, storeButton_, sceneList_, viewButtons_[0], viewButtons_[1], viewButtons_[2] })
        control->setEnabled(!enabled);
}

void ToolArea::slotCloseButtonClicked()
{
    QWidget* mainWindow = window();
    // window() returns this widget itself when it has no enclosing window; then the application
    // quits directly. Otherwise it quits only if the main window accepts the close, so a refused
    // close keeps the program running.
    if (mainWindow == this || mainWindow->close())
        QApplication::quit();
}

void ToolArea::slotViewButtonChanged(int id)
{
    if (setupData_)
        setupData_->setViewType(id);
}

void ToolArea::slotMinimizeButtonClicked()
{
    window()->showMinimized();
}

void ToolArea::slotMenuButtonClicked()
{
    if (!gate())
        return;
    QMenu menu(this);
    CMenuStyle style;
    menu.setStyle(&style);
    menu.setFont(NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM8 Expanded"), 8));
    // These actions exist only while the menu is open; at other times the same keys work through
    // the QShortcut objects made in the constructor.
    menu.addAction(tr("&Open"), QKeySequence(tr("Ctrl+O")), this, &ToolArea::slotFileOpen);
    menu.addAction(tr("&Save"), QKeySequence(tr("Ctrl+S")), this, &ToolArea::slotFileSave);
    menu.addSeparator();
    menu.addAction(tr("&Import Scene"), QKeySequence(tr("Ctrl+I")), this, &ToolArea::slotImportScene);
    menu.addSeparator();
    menu.addAction(tr("Initialize &All Scenes"), this, &ToolArea::slotInitializeScene);
    // The menu opens at the menu button's left edge, x = 54. exec() returns only once the menu has
    // closed, so the local menu and style last as long as they are shown.
    menu.exec(mapToGlobal(QPoint(54, 23)));
}

void ToolArea::slotFileOpen()
{
    // The gate comes first, so a locked strip does not ask about unsaved changes. Cancel or a
    // failed save keeps the present scenes.
    if (!gate() || !confirmSaveChanges())
        return;
    scenes()->openSceneFile(this, false);
    slotUpdateSceneList();
}

void ToolArea::slotFileSave()
{
    if (!gate())
        return;
    scenes()->writeSceneFile(this, QString());
}

void ToolArea::slotSceneListOpen()
{
    if (!gate())
        return;
    sceneList_->slotOpenPopup();
}

// Runs either scene dialog modally; the type must offer a (parent, setup data) constructor and
// both signals used here. The signals are connected before exec() because they are emitted while
// it runs. held points to the dialog only during that time. The dialog has no parent and is not
// deleted here: it destroys itself after closing.
template <class Dialog> void ToolArea::runSceneDialog(QPointer<Dialog>& held)
{
    auto* dialog = new Dialog(nullptr, setupData_);
    connect(dialog, &Dialog::sceneStoreCompleted, this, &ToolArea::slotUpdateSceneList);
    connect(dialog, &Dialog::sendStoreSceneCommand, this, &ToolArea::slotSendStoreSceneCommand);
    held = dialog;
    dialog->exec();
    held = nullptr;
}

void ToolArea::slotImportScene()
{
    if (!gate())
        return;
    if (!scenes()->openSceneFile(this, true))
        return;
    // The file selection can stay open for long, and blind mode may begin or the device be taken
    // away meanwhile, so the state is checked again before the dialog opens.
    if (setupData_->blindState() || setupData_->isDeviceAway())
        return;
    runSceneDialog(importDialog_);
}

// Has no gate() check of its own; the menu that offers it is opened only through the gate.
void ToolArea::slotInitializeScene()
{
    if (MyMessageBox::question(
            this, tr("Initialize all scenes?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    scenes()->initializeAllScenes();
    slotUpdateSceneList();
}

void ToolArea::slotSceneStoreButtonClicked()
{
    if (!gate())
        return;
    runSceneDialog(storeDialog_);
}

void ToolArea::slotQuestionButtonClicked()
{
    NS_QBUtilities::openOperationManual(
        nullptr, QStringLiteral("QB318_OperationManual.pdf"), QStringLiteral("tarnQuil_QB318"));
}

void ToolArea::slotChangeDispSize(int) { }

// A pick has three outcomes. A recall that succeeds makes the slot current and starts the lock. A
// failed recall of an empty slot still makes it current, without a lock, so that a scene can be
// stored there. A failed recall of a slot with data warns and goes back.
void ToolArea::slotSceneListSelected(int index)
{
    sceneList_->editable = scenes()->hasSceneData(index);
    sceneNumber_->text = QString::number(index);
    sceneNumber_->update();
    if (scenes()->recallScene(index, 1)) {
        scenes()->setCurrentScene(index);
        slotSendStoreSceneCommand();
        return;
    }
    if (scenes()->isSceneEmpty(index, false)) {
        scenes()->setCurrentScene(index);
        return;
    }
    MyMessageBox::warning(this, tr("Failed to recall scene"));
    // The current scene has not changed yet, so this undoes the display: with scene 2 current and
    // a failed recall of 5, list and number return to 2.
    showScene(scenes()->currentScene());
}

void ToolArea::slotSceneNameEditTextChanged(const QString& text)
{
    // Each edit is written to the scene memory at once, under the current scene and not the list's
    // index.
    scenes()->setSceneName(scenes()->currentScene(), text);
}

void ToolArea::slotMixerViewSelected()
{
    if (gate())
        viewGroup_->setCheckedButton(0);
}

void ToolArea::slotMeterViewSelected() { }

void ToolArea::slotSetupViewSelected()
{
    if (gate())
        viewGroup_->setCheckedButton(1);
}

void ToolArea::slotAboutViewSelected()
{
    if (gate())
        viewGroup_->setCheckedButton(2);
}

// Returns true if the caller may replace the scenes: nothing was modified, the user chose No, or
// the save worked. A failed save returns false, so the unsaved scenes are not lost.
bool ToolArea::confirmSaveChanges()
{
    if (!scenes()->isModified())
        return true;
    const QString lastFile = scenes()->lastFilePath();
    const QString name
        = lastFile.isEmpty() ? QStringLiteral("Untitled") : QDir::toNativeSeparators(shownFileName(lastFile));
    switch (MyMessageBox::question(this, tr("Save changes to %1").arg(name),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        // The name "Untitled" is passed on only when no file has been used yet.
        return scenes()->writeSceneFile(this, lastFile.isEmpty() ? name : QString());
    case QMessageBox::No:
        return true;
    // Covers Cancel and any other way of leaving the box.
    default:
        return false;
    }
}

void ToolArea::resizeEvent(QResizeEvent* event)
{
    // Keeps the help button at the right edge: for a width of 481 it lands at x = 454, replacing
    // the constructor's 455.
    helpButton_->move(width() - 1 - 26, 3);
    BaseArea::resizeEvent(event);
}

} // namespace qb::app
