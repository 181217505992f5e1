// The strip at the top of the main window: close, minimise, the file menu, the current scene's
// number and the editable scene list, the store button, the three view buttons and help. It
// owns the scene commands' shortcuts and the store lock, which keeps the scene commands off
// from a store or recall until the device confirms it or ten seconds pass. GUI thread only.
#pragma once

#include "app/areas/BaseArea.h"
#include "app/areas/ImportSceneDlg.h"
#include "app/areas/SceneStoreDlg.h"

#include <QPointer>

class QTimer;

namespace qb::app {

class ButtonGroup;
class ComboBoxController;
class LabelController;
class PushButtonController;
class SceneMemory;
class SetupData;
class ToggleButtonController;

class ToolArea : public BaseArea {
    Q_OBJECT
public:
    // setupData is not owned and outlives the area.
    ToolArea(QWidget* parent, SetupData* setupData);
    ~ToolArea() override;

    // The user's "useDriver" setting is 0: no device, so no store lock and no blind mode.
    static bool isOfflineMode();
    // Before another scene file replaces the slots: offers to save changes. true: go on.
    bool confirmSaveChanges();

    // The running dialogs (null unless their exec runs), for closing them when the device goes.
    SceneStoreDlg* storeDialog() const { return storeDialog_; }
    ImportSceneDlg* importDialog() const { return importDialog_; }
    ComboBoxController* sceneList() const { return sceneList_; }
    LabelController* sceneNumber() const { return sceneNumber_; }
    PushButtonController* storeButton() const { return storeButton_; }
    PushButtonController* menuButton() const { return menuButton_; }
    ButtonGroup* viewGroup() const { return viewGroup_; }
    // Single shot, 10000 ms; its timeout ends the store lock.
    QTimer* storeLockTimer() const { return storeLockTimer_; }

public Q_SLOTS:
    void slotUpdateSceneList();
    // Ends the store lock (the device confirmed, or the time is up).
    void finishStore();
    void slotCloseButtonClicked();
    void slotViewButtonChanged(int id);
    void slotMinimizeButtonClicked();
    void slotMenuButtonClicked();
    void slotFileOpen();
    void slotFileSave();
    void slotSceneListOpen();
    void slotImportScene();
    void slotInitializeScene();
    void slotSceneStoreButtonClicked();
    void slotQuestionButtonClicked();
    void slotChangeDispSize(int size);
    void slotSceneListSelected(int index);
    void slotSceneNameEditTextChanged(const QString& text);
    // Starts the store lock unless it runs already.
    void slotSendStoreSceneCommand();
    void slotBlindEnabled(bool enabled);
    void slotMixerViewSelected();
    void slotMeterViewSelected();
    void slotSetupViewSelected();
    void slotAboutViewSelected();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scene commands run only while the scene list is enabled (not locked, not blind).
    bool gate() const;
    SceneMemory* scenes() const;
    // Runs a scene dialog modally, held while it runs; its results refresh the list or lock.
    template <class Dialog> void runSceneDialog(QPointer<Dialog>& held);
    // The list, its text and the number show slot.
    void showScene(int slot);

    PushButtonController* closeButton_ = nullptr;
    PushButtonController* minimizeButton_ = nullptr;
    PushButtonController* menuButton_ = nullptr;
    PushButtonController* storeButton_ = nullptr;
    PushButtonController* helpButton_ = nullptr;
    ToggleButtonController* viewButtons_[3] = {};
    ButtonGroup* viewGroup_ = nullptr;
    LabelController* sceneNumber_ = nullptr;
    ComboBoxController* sceneList_ = nullptr;
    QTimer* storeLockTimer_ = nullptr;
    QPointer<SceneStoreDlg> storeDialog_;
    QPointer<ImportSceneDlg> importDialog_;
};

} // namespace qb::app
