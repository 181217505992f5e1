// The setup page: the inputs' high-pass frequency, the level of inputs 3 and 4 and the
// loopback switch (device parameters), the mouse modes of dials and faders (application
// settings) and the button that starts the USB driver's control panel. GUI thread only.
#pragma once

#include "app/areas/BaseArea.h"

#include <QList>
#include <QString>

namespace qb::app {

class ComboBoxController;
class PushButtonController;
class SceneFileOpener;
class SetupData;
class ToggleButtonController;

class SetupView : public BaseArea {
    Q_OBJECT
public:
    // Deletes itself when closed. setupData is not owned and outlives the page; so does
    // opener, which takes scene files dropped on the page (none taken when null).
    SetupView(QWidget* parent, SetupData* setupData, SceneFileOpener* opener = nullptr);
    ~SetupView() override;

    // In the order high-pass frequency, knob mode, slider mode, input 3/4 level.
    const QList<ComboBoxController*>& comboBoxes() const { return comboBoxes_; }
    PushButtonController* controlPanelButton() const { return controlPanelButton_; }
    ToggleButtonController* loopbackSwitch() const { return loopbackSwitch_; }

    // The control panel as configured by the driver's installer: its folder (the "Path" value)
    // with the program name appended; empty when no folder is configured.
    static QString controlPanelProgram();

public Q_SLOTS:
    // Starts the control panel, or says it could not and why: only an absolute path to an
    // existing program is started, never a name looked up on the search path.
    void slotControlPanelButtonClicked();
    void slotSelectedHpf(int index);
    void slotSelectedKnobMouseControl(int index);
    void slotSelectedSliderMouseControl(int index);
    void slotSelectedInput34Level(int index);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Opens the file without asking about unsaved scenes, unlike a drop on the mixer page.
    void dropEvent(QDropEvent* event) override;

private:
    SceneFileOpener* opener_;
    QList<ComboBoxController*> comboBoxes_;
    PushButtonController* controlPanelButton_ = nullptr;
    ToggleButtonController* loopbackSwitch_ = nullptr;
};

} // namespace qb::app
