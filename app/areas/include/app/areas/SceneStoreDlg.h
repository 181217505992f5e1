// The dialog that stores the device's current state into one of the scene slots 1 to 20
// under a name the user types; the name editor is open from the start. Run modally by the
// tool area.
#pragma once

#include "app/areas/SceneDialog.h"

namespace qb::app {

class LabelController;
class ListBox;
class SceneMemory;
class SetupData;

class SceneStoreDlg : public SceneDialog {
    Q_OBJECT
public:
    // Preselects the current scene (its name, or its default name when it holds no data), else
    // the first empty slot, else slot 1 with its default name. setup is not owned.
    SceneStoreDlg(QWidget* parent, SetupData* setup);
    ~SceneStoreDlg() override;

    ListBox* sceneList() const { return sceneList_; }
    LabelController* nameLabel() const { return nameLabel_; }

Q_SIGNALS:
    // OK was handled (stored or not); the dialog closes next.
    void sceneStoreCompleted();
    // The device was sent its store command and answers later.
    void sendStoreSceneCommand();

public Q_SLOTS:
    // Stores once into the chosen slot under the name and closes; nothing while the name is
    // being edited (the Return that ends an edit must not store).
    void slotOkButtonClicked();
    // Closes without storing; nothing while the name is being edited.
    void slotCloseButtonClicked();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    ListBox* sceneList_ = nullptr;
    SceneMemory* sceneMemory_;
    LabelController* nameLabel_ = nullptr;
    bool stored_ = false;
};

} // namespace qb::app
