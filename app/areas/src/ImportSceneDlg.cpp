/*
 * Pairs scenes of a read file with slots through the scene memory. The source list shows the
 * import list's names, the target list the slots' names; an import registers one pair with
 * selectImport and puts the source name into the target row, so the rows preview the result. OK
 * calls applyImport, emits the result signals and closes. The pairs live in the scene memory, not
 * in the dialog, which is why the destructor clears them whichever way the dialog ends.
 */
#include "app/areas/ImportSceneDlg.h"

#include "app/console/ListBox.h"
#include "app/console/PushButtonController.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"

#include <QApplication>
#include <QPointer>

namespace qb::app {

namespace {

PushButtonController* button(QWidget* parent, QPoint position, const QString& image)
{
    return new PushButtonController(parent, position, image, true);
}

} // namespace

ImportSceneDlg::ImportSceneDlg(QWidget* parent, SetupData* setup)
    : SceneDialog(
        parent, QSize(462, 433), QStringLiteral(":/images/qb_back_import.png"), QRect(0, 0, 460, 32))
    , setup_(setup)
{
    setFocusPolicy(Qt::NoFocus);
    SceneMemory* scenes = setup_->sceneMemory();

    connect(button(this, QPoint(221, 214), QStringLiteral(":/images/qb_btn_import.png")),
        qOverload<>(&PushButtonController::clicked), this, &ImportSceneDlg::slotImportButtonClicked);
    connect(button(this, QPoint(197, 41), QStringLiteral(":/images/qb_btn_folder.png")),
        qOverload<>(&PushButtonController::clicked), this, &ImportSceneDlg::slotFileButtonClicked);
    okButton_ = button(this, QPoint(323, 396), QStringLiteral(":/images/qb_btn_ok.png"));
    okButton_->setEnabled(false);
    connect(
        okButton_, qOverload<>(&PushButtonController::clicked), this, &ImportSceneDlg::slotOkButtonClicked);
    connect(button(this, QPoint(385, 396), QStringLiteral(":/images/qb_btn_cancel.png")),
        qOverload<>(&PushButtonController::clicked), this, &ImportSceneDlg::slotCloseButtonClicked);
    connect(button(this, QPoint(7, 7), QStringLiteral(":/images/qb_btn_close.png")),
        qOverload<>(&PushButtonController::clicked), this, &ImportSceneDlg::slotCloseButtonClicked);

    const QString rowImage = QStringLiteral(":/images/qb_back_textbox.png");
    sourceList_ = makeSceneList(QRect(QPoint(28, 64), QPoint(216, 382)), rowImage,
        [scenes](int s) { return scenes->importSceneName(s); });
    sourceList_->setCurrentIndex(0);

    targetList_ = makeSceneList(
        QRect(QPoint(245, 64), QPoint(433, 382)), rowImage, [scenes](int s) { return scenes->sceneName(s); });
    // The current scene's row gets its own green: scene 5 colours row 4. With a current scene
    // outside 1 to 20 no row is coloured and row 0 is chosen.
    const int current = scenes->currentScene();
    if (current >= 1 && current <= kSceneListRows) {
        ListItemLayout* row = targetList_->row(current - 1);
        row->textColour = QColor(0, 128, 0);
        row->highlightTextColour = QColor(0, 255, 0);
    }
    targetList_->setCurrentIndex(current >= 1 && current <= kSceneListRows ? current - 1 : 0);

    sourceList_->setFocus(Qt::OtherFocusReason);

    addShortcut(Qt::Key_Escape, &ImportSceneDlg::slotCloseButtonClicked);
    addShortcut(Qt::Key_Enter, &ImportSceneDlg::slotOkButtonClicked);
    addShortcut(Qt::Key_Return, &ImportSceneDlg::slotOkButtonClicked);
    addShortcut(Qt::Key_Left, &ImportSceneDlg::slotLeftKeyPressed);
    addShortcut(Qt::Key_Right, &ImportSceneDlg::slotRightKeyPressed);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &ImportSceneDlg::slotFileButtonClicked);
}

ImportSceneDlg::~ImportSceneDlg()
{
    setup_->sceneMemory()->clearImportSelection();
}

void ImportSceneDlg::slotImportButtonClicked()
{
    // Rows count from 0, scenes and slots from 1: source row 2 and target row 6 become
    // selectImport(3, 7). Only the text of the target row changes, not the slot.
    const int target = targetList_->currentIndex();
    const int source = sourceList_->currentIndex() + 1;
    SceneMemory* scenes = setup_->sceneMemory();
    scenes->selectImport(source, target + 1);
    targetList_->setItemText(target, scenes->importSceneName(source));
    targetList_->update();
    okButton_->setEnabled(true);
}

void ImportSceneDlg::slotOkButtonClicked()
{
    if (done_)
        return;
    // Set before the question, whose box runs its own event loop: a second OK arriving meanwhile
    // returns at once. Any answer but Yes clears the flag again and leaves the pairs as they are,
    // so the user can go on.
    done_ = true;
    SceneMemory* scenes = setup_->sceneMemory();
    if (scenes->importOverwritesModifiedCurrent()
        && MyMessageBox::question(
               this, tr("Parameter is modified.\nOK?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes) {
        done_ = false;
        return;
    }
    // The device signal depends on the result; sceneStoreCompleted follows in either case, and
    // before close() starts the dialog's deletion.
    if (scenes->applyImport())
        Q_EMIT sendStoreSceneCommand();
    Q_EMIT sceneStoreCompleted();
    close();
}

void ImportSceneDlg::slotCloseButtonClicked()
{
    close();
}

void ImportSceneDlg::slotFileButtonClicked()
{
    // A guarded pointer, since the focused widget may be gone when the file dialog returns; it
    // then reads null and no focus is set.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    SceneMemory* scenes = setup_->sceneMemory();
    scenes->openSceneFile(this, true);
    if (setup_->isDeviceAway() || setup_->blindState()) {
        // Queued: the dialog may be inside the file dialog's own event loop still.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The rows stay and only their texts are replaced, so row i shows scene i + 1 of the import
    // list as it is now.
    for (int i = 0; i < sourceList_->count(); ++i)
        sourceList_->setItemText(i, scenes->importSceneName(i + 1));
    sourceList_->update();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void ImportSceneDlg::slotLeftKeyPressed()
{
    if (!sourceList_->hasFocus())
        sourceList_->setFocus(Qt::OtherFocusReason);
}

void ImportSceneDlg::slotRightKeyPressed()
{
    if (!targetList_->hasFocus())
        targetList_->setFocus(Qt::OtherFocusReason);
}

} // namespace qb::app
