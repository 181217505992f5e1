// The update programs the application starts and waits for (the firmware updater). A firmware
// write cut short can leave the device unusable, so such a program is never ended by the
// application: it runs in a session of its own, with its input from /dev/null and no pipe to the
// application, so that neither a signal to the application's process group or terminal, nor the
// end of the launcher that started it, nor the end of the application stops it. The application
// waits for its end while it runs, and its main window does not close before then.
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
    // Leaves a running program running, unwatched.
    ~UpdaterProcess() override;
    void reap();

    pid_t pid_;
    int pidFd_ = -1;
    QSocketNotifier* exitNotifier_ = nullptr;
    QTimer* exitPoll_ = nullptr; // where the system gives no descriptor for the process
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
    // and watches it. removeWhenDone (may be empty) is a private copy (removeStagedPackage) that
    // goes once the program has ended. Null, with the system's reason in why (optional), when it
    // did not start; removeWhenDone then stays the caller's.
    UpdaterProcess* start(const QString& program, const QStringList& arguments, const QString& workingFolder,
        const QString& removeWhenDone = {}, QString* why = nullptr);

    // Programs started and not yet ended.
    int count() const { return static_cast<int>(running_.size()); }

Q_SIGNALS:
    // The last running program ended; posted after its finished().
    void allFinished();

private:
    friend class UpdaterProcess;
    void ended(UpdaterProcess* process);

    QList<UpdaterProcess*> running_;
};

} // namespace qb::updater
