// The last steps of an update: start the firmware updater or the installer found in an unpacked
// package. Both ask the user first, then copy the whole package into the private folder, every
// entry checked against the digest its signed manifest lists (VerifiedPackage.h), and start the
// program there, in its folder of the copy: a file changed after the check neither runs nor is
// read by the program.
#pragma once

#include "updater/LaunchContext.h"
#include "updater/UpdateAction.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qb::updater {

class Launcher : public UpdateAction {
    Q_OBJECT
public:
    // parent: owner of the message boxes. programPath: the program, a file of package (else
    // nothing starts). groups: the package's group map, which orders the launchers of one update.
    Launcher(QObject* parent, const QString& programPath, const VerifiedPackage& package,
        const QMap<std::int32_t, std::int32_t>& groups, LaunchContext context = applicationLaunchContext());

    QString programPath() const { return programPath_; }
    const VerifiedPackage& package() const { return package_; }
    // The digest the signed manifest lists for the program; empty when it is no file of it.
    QByteArray digest() const;
    QMap<std::int32_t, std::int32_t> groups() const { return groups_; }

protected:
    // Asks Continue/Cancel; on Cancel reports finished(false) and returns false.
    bool confirm(const QString& text, Qt::TextFormat format);
    // Copies the package into the private folder (stagedFolder()) and returns the program's copy
    // in it; on failure reports finished(false) and returns empty.
    QString stage();
    // The private copy of the package, ending in "/"; empty before stage().
    QString stagedFolder() const { return staged_; }
    // Reports once; later calls do nothing.
    void report(bool ok);

    LaunchContext context_;

private:
    QString programPath_;
    VerifiedPackage package_;
    QMap<std::int32_t, std::int32_t> groups_;
    QString staged_;
    bool reported_ = false;
};

// Starts the firmware updater with "-r" and waits for it: a normal exit with a code other than
// 0 lets the update go on; exit code 0, a crash or a start failure stops it.
class FirmUpdater : public Launcher {
    Q_OBJECT
public:
    using Launcher::Launcher;
    // Waits for a running updater; the private copy of its package goes.
    ~FirmUpdater() override;

    void execute() override;

    static QString confirmText();

private Q_SLOTS:
    void process_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void process_err(QProcess::ProcessError error);

private:
    QProcess* process_ = nullptr;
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
    QString displayName_;
};

} // namespace qb::updater
