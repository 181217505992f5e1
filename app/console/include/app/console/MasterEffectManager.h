// Opens, shows, hides and closes the master reverb's effect window for the master unit's
// effect button, and reports the button's state back. At most one reverb window. GUI thread.
#pragma once

#include "app/console/EffectEditorWindow.h"
#include "app/core/SetupManagers.h"

#include <QObject>
#include <QPointer>

namespace qb::app {

class SetupData;

class MasterEffectManager : public QObject, public IMasterEffectManager {
    Q_OBJECT
public:
    // The master unit's strip number, in its calls and in the status it gets back.
    static constexpr int kMasterStrip = 6;

    explicit MasterEffectManager(SetupData* setup);
    ~MasterEffectManager() override;

    // state 2: shows the window, opening it first with the device's reverb type. Any other
    // state: the button becomes enabled and unchecked, and an open window is closed.
    void openWindow(int ch, int state);
    void showWindow();
    void hideWindow();
    // Posts a close event to the window (the device went away).
    void closeWindow();
    // Deletes the window at once (tear-down).
    void deleteWindow();

    QWidget* reverbWindow() const override;
    EffectEditorWindow* window() const { return window_; }

Q_SIGNALS:
    void effectEditValueChanged(int ch, int buttonStatus);

public Q_SLOTS:
    void slotMasterEffectStateChanged(int ch, int state);

private:
    SetupData* setup_;
    QPointer<EffectEditorWindow> window_;
};

} // namespace qb::app
