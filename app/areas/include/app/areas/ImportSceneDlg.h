// The dialog that copies scenes of another scene file into the slots 1 to 20: the file's scenes
// on the left, the slots on the right; each import assigns the chosen source scene to the
// chosen slot, OK applies all assignments at once. Opened by the tool area after the file was
// read into the scene memory's import list.
#pragma once

#include "app/areas/SceneDialog.h"

namespace qb::app {

class ListBox;
class PushButtonController;
class SetupData;

class ImportSceneDlg : public SceneDialog {
    Q_OBJECT
public:
    // setup is not owned; its scene memory holds the import list.
    ImportSceneDlg(QWidget* parent, SetupData* setup);
    // Drops the assignments still pending and empties the import list.
    ~ImportSceneDlg() override;

    ListBox* sourceList() const { return sourceList_; }
    ListBox* targetList() const { return targetList_; }
    PushButtonController* okButton() const { return okButton_; }

Q_SIGNALS:
    // OK applied the assignments; the dialog closes next.
    void sceneStoreCompleted();
    // The current slot was replaced and recalled: the device answers later.
    void sendStoreSceneCommand();

public Q_SLOTS:
    // Assigns the chosen source scene to the chosen slot; nothing reaches the device yet.
    void slotImportButtonClicked();
    // Applies the assignments once (after a yes when they replace the modified current scene)
    // and closes.
    void slotOkButtonClicked();
    void slotCloseButtonClicked();
    // Lets the user read another file as the source; closes when the device went away meanwhile.
    void slotFileButtonClicked();
    void slotLeftKeyPressed();
    void slotRightKeyPressed();

private:
    ListBox* sourceList_ = nullptr;
    ListBox* targetList_ = nullptr;
    bool done_ = false;
    PushButtonController* okButton_ = nullptr;
    SetupData* setup_;
};

} // namespace qb::app
