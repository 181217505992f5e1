/*
 * Stores the device state into a chosen slot under an edited name. The constructor picks a slot,
 * presets the name and the list row from it and opens the name editor. While that editor has the
 * focus both slots return early, so the edit has to end before OK or cancel takes effect. OK then
 * reads row and name, calls storeScene once, emits its signals and closes.
 */
#include "app/areas/SceneStoreDlg.h"

#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/console/PushButtonController.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"

namespace qb::app {

namespace {

// Both answers of the scene memory are checked against 1 to 20, so the caller can use slot - 1 as
// a row: a current scene outside the range falls to the first empty slot, and that to 1.
int preselectedSlot(const SceneMemory& scenes)
{
    const int current = scenes.currentScene();
    if (current >= 1 && current <= kSceneListRows)
        return current;
    const int empty = scenes.firstEmptySlot(false);
    if (empty >= 1 && empty <= kSceneListRows)
        return empty;
    return 1;
}

} // namespace

SceneStoreDlg::SceneStoreDlg(QWidget* parent, SetupData* setup)
    : SceneDialog(parent, QSize(247, 472), QStringLiteral(":/images/qb_back_store.png"), QRect(0, 0, 247, 32))
    , sceneMemory_(setup->sceneMemory())
{
    setFocusPolicy(Qt::StrongFocus);

    const int slot = preselectedSlot(*sceneMemory_);
    nameLabel_ = new LabelController(this, QRect(QPoint(51, 63), QPoint(216, 77)));
    nameLabel_->background = Qt::black;
    nameLabel_->textColour = QColor(16, 155, 190);
    nameLabel_->setFont(sceneDialogFont(this));
    nameLabel_->editable = true;
    nameLabel_->maxLength = kMaxSceneNameLength;
    // A current scene keeps its name unless it holds nothing; a free pick gets the default.
    const bool named = slot == sceneMemory_->currentScene() && !sceneMemory_->isSceneEmpty(slot, false);
    nameLabel_->text = named ? sceneMemory_->sceneName(slot) : sceneMemory_->defaultSceneName(slot);

    auto* ok
        = new PushButtonController(this, QPoint(106, 435), QStringLiteral(":/images/qb_btn_ok.png"), true);
    auto* cancel = new PushButtonController(
        this, QPoint(168, 435), QStringLiteral(":/images/qb_btn_cancel.png"), true);
    auto* close
        = new PushButtonController(this, QPoint(7, 7), QStringLiteral(":/images/qb_btn_close.png"), true);
    connect(ok, qOverload<>(&PushButtonController::clicked), this, &SceneStoreDlg::slotOkButtonClicked);
    connect(
        cancel, qOverload<>(&PushButtonController::clicked), this, &SceneStoreDlg::slotCloseButtonClicked);
    connect(close, qOverload<>(&PushButtonController::clicked), this, &SceneStoreDlg::slotCloseButtonClicked);

    SceneMemory* scenes = sceneMemory_;
    sceneList_ = makeSceneList(QRect(QPoint(28, 103), QPoint(216, 422)),
        QStringLiteral(":/images/iom_bak_textbox_store.png"),
        [scenes](int s) { return scenes->sceneName(s); });
    sceneList_->setCurrentIndex(slot - 1);
    sceneList_->show();
    sceneList_->setFocus(Qt::OtherFocusReason);

    // Last, because the list's setFocus above would take the focus from an editor opened earlier.
    nameLabel_->startEditing();

    addShortcut(Qt::Key_Escape, &SceneStoreDlg::slotCloseButtonClicked);
    addShortcut(Qt::Key_Enter, &SceneStoreDlg::slotOkButtonClicked);
    addShortcut(Qt::Key_Return, &SceneStoreDlg::slotOkButtonClicked);
}

SceneStoreDlg::~SceneStoreDlg() = default;

void SceneStoreDlg::slotOkButtonClicked()
{
    if (nameEditorHasFocus() || stored_)
        return;
    // A second Return or click can still arrive before the closed dialog is deleted; the flag
    // keeps it from storing twice.
    stored_ = true;
    // Row and name are read separately: a name preset for slot 3 stays when the user picks row 7,
    // and is then stored into slot 8.
    const int slot = sceneList_->currentIndex() + 1;
    if (sceneMemory_->storeScene(slot, nameLabel_->text))
        Q_EMIT sendStoreSceneCommand();
    Q_EMIT sceneStoreCompleted();
    close();
}

void SceneStoreDlg::slotCloseButtonClicked()
{
    if (nameEditorHasFocus())
        return;
    close();
}

void SceneStoreDlg::focusInEvent(QFocusEvent* event)
{
    // When the dialog itself gets the focus, as on a click on its background, the list takes it
    // over and receives the keys.
    sceneList_->setFocus(Qt::OtherFocusReason);
    SceneDialog::focusInEvent(event);
}

} // namespace qb::app
