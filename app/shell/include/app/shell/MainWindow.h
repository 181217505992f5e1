// The application's only top-level window: frameless and fixed in size, it hosts the area
// manager and is where the device hand-over with the host side meets the user interface. It
// owns the switcher, turns its reports into the events 1003 and 1004, keeps the console
// disabled while the application does not own the device and tells the user, 4000 ms later,
// when another application keeps it. It restores and stores its position and loads and saves
// the settings file (at close, and whenever scenes were stored). It does not close while an
// update program the application started runs (a firmware write must never be cut short): a
// person is told so, a stop request waits for the program's end. GUI thread only, except
// onSwitcherNotify.
#pragma once

#include "app/core/SetupData.h"
#include "app/core/SingleInstance.h"

#include <QFont>
#include <QFrame>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <string>

class CDQSwitcherLow;
class CMySwitchHandler;
class QMessageBox;
class QTimer;

namespace qb::app {

class AreaManager;

class MainWindow : public QFrame {
    Q_OBJECT
public:
    // The application's window: the memory server through COM and the console's managers.
    MainWindow();
    // With the setup data made from parts (tests and benchmarks give their own server).
    explicit MainWindow(SetupDataParts parts);
    // Stores the position, wakes a switcher waiting in a hand-over and stops the switcher.
    ~MainWindow() override;

    // The memory server was created; without it the console is not built and the window
    // must not be initialised.
    bool hasServer() const;
    // Keeps the command-line scene path, loads the settings file, disables the console until
    // the switcher owns the device and starts the switcher. Call once; returns true.
    bool initialize(const QString& path);

    AreaManager* areaManager() const { return areaManager_; }
    // The command-line scene file, opened once the device is first ready.
    const QString& scenePath() const { return scenePath_; }
    // What becomes of a scene a second start hands over now: kEnding while the window closes
    // (or was never built), kNoDevice while another application has the device after the start,
    // else kOpens (see slotSceneHandedOver).
    SceneVerdict sceneVerdict() const;
    // The application does not own the device.
    bool isBusy() const;
    // The open "Cannot use USB port..." box, or null.
    QMessageBox* cannotUseBox() const;
    // The device, though ours, cannot be used (the memory server's link to it is not whole, why
    // in words for the user): the console is dimmed and disabled as while another application
    // has the device, and the box says why at once, on stderr too. The next time the device is
    // ours again (after a hand-over) it is tried anew.
    void keepDeviceAway(const std::string& why);
    // The five console fonts, in the order EBM7 Bold, EBM7 Regular, EBM8 Expanded, EBM8
    // Regular, EBM10 Bold.
    const std::array<QFont, 5>& fonts() const { return fonts_; }

    // [switcher-thread] Posts 1003 for code 2 (acquired) and 1004 for code 3 (requested);
    // other codes and a null receiver do nothing.
    static void onSwitcherNotify(int code, QObject* receiver);

    // Reads the settings file. One that is refused is kept (moved aside, or left where it is
    // and then never saved over in this run), and a warning box tells the user once the
    // event loop runs.
    void loadSettingsFile();
    // false, with the reason in *error and what became of the file in *note, when the settings
    // file could not be written (the old one stays as it was); *leftOver names a new file that
    // could not be removed.
    bool saveSettingsFile(QString* error = nullptr, QString* note = nullptr, QString* leftOver = nullptr);
    // Hands the stop watch the settings file as the close would write it now (nothing once the
    // close has written it, or where this run must not write it). [main-thread]
    void keepSettingsForStop();

    virtual void growBy(const QSize& size);
    virtual void moveBy(const QPoint& offset);
    // Closes the window without writing the settings file; the close's result.
    virtual bool closeWithoutSaving();
    // Ends the application as its close button does (the settings saved, then
    // QApplication::quit), but without a box of its own, for a process asked to stop: while an
    // update program the application started runs, it waits for that to end; then every menu
    // and box open is answered as Escape answers it (No, Cancel or its only button; a dialog is
    // rejected), and the window closes once all of them have returned to the application's loop
    // (QApplication::exec, the first), an edit in place (a scene name being typed) taken first
    // as the close button's press takes it. Asked again meanwhile, it changes nothing.
    void stopAfterUpdates();
    // A stop waits for the update programs to end.
    bool isClosePending() const { return closePending_; }

    static QString updateRunningText();

    // How long the device may stay away before the user is told.
    static constexpr int kCannotUseDelayMs = 4000;

Q_SIGNALS:
    // The settings file was written (ok) or a write failed.
    void settingsFileSaved(bool ok);

public Q_SLOTS:
    // Opens a scene a second instance handed over and that was taken (sceneVerdict), and tells
    // that instance once it opens or is refused (AreaManager::openHandedOverScene). Taken while
    // the application starts, before it has the device, it opens once the device is first ready,
    // in place of the command line's; taken while a box, dialog or menu is open (or any loop
    // inside the application's own runs), it opens once that has passed. Several open in the
    // order they came. Those still waiting are refused kNoDevice when another application takes
    // the device, and kEnding once the window closes.
    void slotSceneHandedOver(qb::app::SceneHandOver* handOver);
    // A second instance was started: brings this window to the front, and over it the box or
    // dialog open then.
    void activateFromSecondInstance();
    // While the device is away: the box that says why the console cannot use it (another
    // application, or what the hand-over could not make), its text on stderr too.
    void showCannotUseMsg();
    // Writes the settings file after scenes were stored, once the file was read at start-up.
    void slotScenesStored();

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restorePosition();
    void stopOnceNothingIsOpen();
    // The box of a settings file that could not be written: the file, the reason and the note.
    static QString settingsFailureText(const QString& error, const QString& note);
    // Before the device was first ready (or before initialize).
    bool isStarting() const;
    bool canOpenScenes() const;
    void openPendingScenes();
    // Answers every scene still waiting so.
    void refusePendingScenes(SceneVerdict verdict);

    // How long a stop waits, kStopWaits times kStopWaitMs at most, for an event loop that shows
    // nothing to end before it closes the window from inside it.
    static constexpr int kStopWaits = 40;
    static constexpr int kStopWaitMs = 50;
    // How often scenes taken but held up are tried again.
    static constexpr int kPendingPollMs = 100;

    CDQSwitcherLow* switcher_;
    CMySwitchHandler* switchHandler_ = nullptr; // owned by the switcher
    bool busy_ = false;
    mutable QMutex deviceStateLock_; // busy_ and cannotUseBox_
    QPointer<QMessageBox> cannotUseBox_;
    std::string linkProblem_; // keepDeviceAway's why, until the device is ours again; the lock
    bool saveOnClose_ = true;
    bool closePending_ = false;
    bool stopping_ = false;
    int stopWaits_ = 0;
    bool settingsLoaded_ = false;
    bool settingsWritable_ = true; // false while a refused settings file stays at its place
    std::array<QFont, 5> fonts_;
    AreaManager* areaManager_ = nullptr;
    QString scenePath_;
    bool initialized_ = false;
    bool closing_ = false; // a close is under way
    QList<QPointer<SceneHandOver>> pendingScenes_; // taken from second starts, not opened yet
    QTimer* pendingTimer_ = nullptr; // child
    bool openingScenes_ = false;
};

} // namespace qb::app
