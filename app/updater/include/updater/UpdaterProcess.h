// The update programs the application starts and waits for (the firmware updater), and the
// installers it starts and leaves to run. A firmware write cut short can leave the device
// unusable, so such a program is never ended by the application: it runs in a session of its
// own, with its input from /dev/null and its output and error in the log beside its private copy
// (VerifiedPackage.h), else in /dev/null, never in the application's, so that neither a signal to
// the application's process group or terminal, nor a reader of the application's output that
// goes away (a pipe without a reader ends a writer at its next line), nor the end of the launcher
// that started it, nor the end of the application stops it. The application waits for the end
// of an update program while it runs, and its main window does not close before then; meanwhile
// it keeps the program's log within kStagedOutputBound (VerifiedPackage.h).
#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace qb::updater {

class RunningUpdaters;

// One started program, owned by its RunningUpdaters until it has ended.
class UpdaterProcess : public QObject {
    Q_OBJECT
public:
    pid_t processId() const { return pid_; }

Q_SIGNALS:
    // The program ended: its exit code with NormalExit, or CrashExit when a signal ended it.
    // Emitted once, on the main thread; the object goes afterwards (deleteLater).
    void finished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    friend class RunningUpdaters;
    UpdaterProcess(RunningUpdaters* owner, pid_t pid, const QString& removeWhenDone);
    // Leaves a running program running, unwatched, with its private copy.
    ~UpdaterProcess() override;
    void reap();
    // Keeps the log of its copy within kStagedOutputBound while it runs.
    void watchOutput();
    void stopWatchingOutput();
    void boundOutput();

    pid_t pid_;
    int pidFd_ = -1;
    QSocketNotifier* exitNotifier_ = nullptr;
    QTimer* exitPoll_ = nullptr; // where the system gives no descriptor for the process
    int outputWatch_ = -1; // inotify descriptor watching the copy's log
    QSocketNotifier* outputNotifier_ = nullptr;
    QTimer* outputPoll_ = nullptr; // where the log cannot be watched
    QString removeWhenDone_;
    bool ended_ = false;
};

// The update programs started and not yet ended. [main-thread]
class RunningUpdaters : public QObject {
    Q_OBJECT
public:
    // The application's: a child of the application object, created on first use.
    static RunningUpdaters& instance();

    explicit RunningUpdaters(QObject* parent = nullptr);
    // Programs still running go on; their ends are no longer waited for.
    ~RunningUpdaters() override;

    // Starts program (an absolute path, never through a shell) with arguments in workingFolder,
    // and watches it. removeWhenDone (may be empty) is a private copy (stagePackage) that the
    // program runs from: its output and error go to the copy's log, else to /dev/null, and the
    // copy becomes the program's, removed (removeStagedPackage) once it has ended. Null, with the
    // system's reason in why (optional), when it did not start; removeWhenDone then stays the
    // caller's.
    UpdaterProcess* start(const QString& program, const QStringList& arguments, const QString& workingFolder,
        const QString& removeWhenDone = {}, QString* why = nullptr);
    // The same for an installer, which may wait for the application to end: neither counted nor
    // waited for by allFinished, only collected at its end.
    UpdaterProcess* startInstaller(const QString& program, const QStringList& arguments,
        const QString& workingFolder, const QString& removeWhenDone = {}, QString* why = nullptr);

    // Update programs started and not yet ended; installers do not count.
    int count() const { return static_cast<int>(running_.size()); }

Q_SIGNALS:
    // The last running update program ended. Posted before its finished() is emitted, so that
    // it arrives in the loop of a box that a receiver of finished() opens (a stop waiting for
    // the end then answers that box), else once finished() has returned.
    void allFinished();

private:
    friend class UpdaterProcess;
    UpdaterProcess* launch(const QString& program, const QStringList& arguments, const QString& workingFolder,
        const QString& removeWhenDone, QString* why, bool waited);
    void ended(UpdaterProcess* process);

    QList<UpdaterProcess*> running_;
};

} // namespace qb::updater
