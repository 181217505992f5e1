// The last steps of an update: start the firmware updater or the installer found in an unpacked
// package. Both ask the user first, then copy the whole package into the private folder, every
// entry checked against the digest and size its signed manifest and unpacking recorded
// (VerifiedPackage.h), on a thread of their own behind a progress dialog, and start the program
// there, in its folder of the copy: a file changed after the check neither runs nor is read by
// the program.
#pragma once

#include "updater/LaunchContext.h"
#include "updater/UpdateAction.h"

#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace qb::updater {

class UpdaterProcess;

class Launcher : public UpdateAction {
    Q_OBJECT
public:
    // parent: owner of the message boxes. programPath: the program, a file of package (else
    // nothing starts). groups: the package's group map, which orders the launchers of one update.
    Launcher(QObject* parent, const QString& programPath, const VerifiedPackage& package,
        const QMap<std::int32_t, std::int32_t>& groups, LaunchContext context = applicationLaunchContext());
    // Stops a running copy and waits for it; a private copy not handed on goes.
    ~Launcher() override;

    QString programPath() const { return programPath_; }
    const VerifiedPackage& package() const { return package_; }
    // The digest the signed manifest lists for the program; empty when it is no file of it.
    QByteArray digest() const;
    QMap<std::int32_t, std::int32_t> groups() const { return groups_; }

    static QString stagingText();
    // The warning for a package that failed its copy: the program and why.
    static QString notVerifiedText(const QString& program, const QString& why);
    // The warning when no thread could be started for the copy; why: the system's words.
    static QString notStartedText(const QString& why);

protected:
    // Asks Continue/Cancel; on Cancel reports finished(false) and returns false.
    bool confirm(const QString& text, Qt::TextFormat format);
    // Copies the package into the private folder (stagedFolder()) on a thread of its own, behind
    // the progress dialog, while the main thread goes on; then calls staged with the program's
    // copy in it, from the event loop. A failed copy warns with the reason; a failed or
    // cancelled one reports finished(false) and calls nothing. Where no thread can be started
    // for the copy, it warns so (notStartedText, on stderr too) and reports finished(false) at once.
    // [main-thread]
    void stage(std::function<void(const QString& program)> staged);
    // The private copy of the package, ending in "/"; empty before the copy has ended.
    QString stagedFolder() const { return staged_; }
    // Hands the private copy on: it no longer goes with the launcher.
    QString takeStagedFolder();
    // Reports once; later calls do nothing.
    void report(bool ok);

    LaunchContext context_;

private:
    void stagingEnded();

    QString programPath_;
    VerifiedPackage package_;
    QMap<std::int32_t, std::int32_t> groups_;
    bool reported_ = false;
    // The copy: the thread, its request to stop, its result (read after the join), and the
    // latest progress for the dialog, posted at most once at a time.
    std::thread stager_;
    std::atomic<bool> cancelStaging_ { false };
    QString staged_;
    QString stagingWhy_;
    std::function<void(const QString& program)> whenStaged_;
    std::unique_ptr<LaunchProgress> progress_;
    std::atomic<qint64> copied_ { 0 };
    std::atomic<qint64> toCopy_ { 0 };
    std::atomic<bool> progressPosted_ { false };
};

// Starts the firmware updater with "-r" and waits for it: a normal exit with a code other than
// 0 lets the update go on; exit code 0, a crash or a start failure stops it. The updater runs on
// by itself once started (UpdaterProcess.h): nothing of the application ends it, and its private
// copy goes when it has ended.
class FirmUpdater : public Launcher {
    Q_OBJECT
public:
    using Launcher::Launcher;
    // A running updater runs on; its end is no longer reported.
    ~FirmUpdater() override;

    void execute() override;

    static QString confirmText();

private Q_SLOTS:
    void process_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void process_err(QProcess::ProcessError error);

private:
    void start(const QString& program);

    QPointer<UpdaterProcess> process_;
};

// The program and arguments that start an installer, chosen by the installer's suffix.
struct InstallerCommand {
    QString program;
    QStringList arguments;
};
InstallerCommand installerCommand(const QString& installerPath);
// The arguments as one text, each followed by a blank (how the command reads in a log).
QString parameterText(const QStringList& arguments);

// Where a user who is not an administrator gets the installer started with administrator
// rights: through this program, called by its absolute path.
inline constexpr char kElevationProgram[] = "/usr/bin/pkexec";

// What is started for an installer command: the command itself for an administrator, else the
// elevation program with the command as its arguments.
InstallerCommand elevatedCommand(const InstallerCommand& command, bool administrator);

// Starts a software installer detached and closes the application, which the installer may
// replace; the update ends there. A start failure warns and leaves the application open.
class ToolsUpdater : public Launcher {
    Q_OBJECT
public:
    ToolsUpdater(QObject* parent, const QString& programPath, const VerifiedPackage& package,
        const QMap<std::int32_t, std::int32_t>& groups, const QString& displayName,
        LaunchContext context = applicationLaunchContext());

    void execute() override;

    QString displayName() const { return displayName_; }
    QString confirmText() const;
    static QString startFailedText(const QString& program);

private:
    void start(const QString& program);

    QString displayName_;
};

} // namespace qb::updater
