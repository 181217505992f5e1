// The about page of the mixer application's main window: the application's name and version,
// the device's boot, main and sub firmware versions, and the button that starts the online
// update check, which the page owns with the dialogs and steps of a run. A press on a small spot
// shows the credits; scene files dropped on the page are opened. Deletes itself when closed.
// GUI thread only, except setFirmwareVersions.
#pragma once

#include "app/areas/BaseArea.h"
#include "app/areas/SceneFileOpener.h"
#include "app/core/FirmVersionObserver.h"
#include "updater/EasterEgg.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QTimer;

namespace qb::app {
class IgnoreMouseWidget;
class ToggleButtonController;
} // namespace qb::app

namespace qb::updater {

class ConfirmUpdate;

// What the page needs of the area manager, which lives in a module above it.
class AboutPageHost : public app::SceneFileOpener {
public:
    // The "No device found." cover is up.
    virtual bool isMaskShown() const = 0;

protected:
    ~AboutPageHost() = default;
};

class AboutView : public app::BaseArea, public app::FirmwareVersionReceiver {
    Q_OBJECT
public:
    static constexpr int kVersionTimeoutMs = 5000;

    // setupData and host are not owned; either may be null. Registers for the device's
    // firmware versions and asks for them 1 ms later.
    AboutView(QWidget* parent, app::SetupData* setupData, AboutPageHost* host);
    // Unregisters from the memory server before anything else goes.
    ~AboutView() override;

    // [receive-thread, lock held] Keeps the versions of status type 1 as "Boot,<text>",
    // "Main,<text>", "Sub,<text>" (null texts left out) and posts event 1010 to the page.
    void setFirmwareVersions(int type, const char16_t* const* versions, int value) override;

    // The application's own version, shown in the title.
    static QString applicationVersionText();
    // What a row shows when the device did not tell its version in time.
    static QString versionUnknownText();

    // For tests: the wait for the versions (before the request goes out), the parts.
    void setVersionTimeout(int ms) { versionTimeoutMs_ = ms; }
    ConfirmUpdate* updateCheck() const { return updateCheck_; }
    app::ToggleButtonController* updateButton() const { return updateButton_; }
    QWidget* mouseBlocker() const;
    EasterEgg* credits() const { return credits_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* nameLabel(int row) const { return names_[row]; }
    QLabel* valueLabel(int row) const { return values_[row]; }
    QStringList firmwareTexts() const;

public Q_SLOTS:
    void slotUpdateButtonClicked(bool toggle);
    void slotFirmwareVersionRequest();
    void slotTimeOut();
    void slotProcessFinished();
    void slotProcessStarted();

protected:
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void enterRunningState();

    AboutPageHost* host_;
    app::IgnoreMouseWidget* blocker_ = nullptr;
    app::ToggleButtonController* updateButton_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* names_[3] = {};
    QLabel* values_[3] = {};
    QStringList firmware_; // guarded by mutex_
    IModelService* model_ = nullptr;
    app::FirmVersionObserver* observer_ = nullptr;
    mutable QMutex mutex_;
    QTimer* versionTimer_;
    ConfirmUpdate* updateCheck_ = nullptr;
    QPointer<EasterEgg> credits_;
    int versionTimeoutMs_ = kVersionTimeoutMs;
};

} // namespace qb::updater
