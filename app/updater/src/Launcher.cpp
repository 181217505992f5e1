/*
 * Takes an update program from confirmation to launch. After the user agrees, stage() has a worker
 * thread run the context's stage function, which yields a staged copy of the package.
 * stagingEnded() then joins the thread on the object's own thread and calls the stored callback,
 * where FirmUpdater and ToolsUpdater each start the program from that copy in their own way. The
 * staged folder belongs to the Launcher until takeStagedFolder() gives it up. Outcomes go through
 * report(), which emits finished at most once.
 */
#include "updater/Launcher.h"

#include "updater/UpdaterProcess.h"

#include "osal/StartThread.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace qb::updater {

Launcher::Launcher(QObject* parent, const QString& programPath, const VerifiedPackage& package,
    const QMap<std::int32_t, std::int32_t>& groups, LaunchContext context)
    : UpdateAction(parent)
    , context_(std::move(context))
    , programPath_(programPath)
    , package_(package)
    , groups_(groups)
{
}

// The thread uses this object's members, so it is told to cancel and joined before they go. Only
// after the join is staged_ final; it is empty if the folder was already handed over.
Launcher::~Launcher()
{
    cancelStaging_.store(true);
    if (stager_.joinable())
        stager_.join();
    removeStagedPackage(staged_);
}

// Empty when the package has no entry for the program or the entry is not a plain file.
QByteArray Launcher::digest() const
{
    const PackageEntry* entry = package_.entryAt(programPath_);
    return entry && entry->kind == PackageEntry::Kind::File ? entry->digest : QByteArray();
}

QString Launcher::stagingText()
{
    return tr("Checking the package...");
}

QString Launcher::notVerifiedText(const QString& program, const QString& why)
{
    return tr("The signature of %1 could not be verified: %2.").arg(QDir::toNativeSeparators(program), why);
}

QString Launcher::notStartedText(const QString& why)
{
    return tr("The update could not be started: no thread could be started to check the package (%1).")
        .arg(why);
}

// Without prompts nobody can agree, which counts as a refusal. The refusal is reported here, so
// callers just return.
bool Launcher::confirm(const QString& text, Qt::TextFormat format)
{
    if (context_.prompts && context_.prompts->askContinue(parent(), text, format))
        return true;
    report(false);
    return false;
}

void Launcher::stage(std::function<void(const QString& program)> staged)
{
    // The program must lie under the package folder because stagingEnded() cuts that prefix off to
    // find it in the copy. A joinable stager_ means an earlier staging has not been joined yet,
    // and assigning over it is not possible.
    if (!QDir::isAbsolutePath(programPath_) || !programPath_.startsWith(package_.folder) || !context_.stage
        || stager_.joinable()) {
        report(false);
        return;
    }
    whenStaged_ = std::move(staged);
    if (context_.prompts)
        progress_ = context_.prompts->showProgress(parent(), stagingText());
    if (progress_)
        connect(progress_.get(), &LaunchProgress::canceled, this, [this] { cancelStaging_.store(true); });
    // Large packages take seconds to copy and check: the event loop goes on meanwhile. The
    // thread reads only its own copies and the atomics; its results are read after the join.
    const int error = qb::osal::startThread(
        stager_, [this, stage = context_.stage, package = package_, program = programPath_] {
            StageMonitor monitor;
            monitor.cancel = &cancelStaging_;
            monitor.progress = [this](qint64 done, qint64 total) {
                copied_.store(done);
                toCopy_.store(total);
                // At most one progress call waits in the event queue, however often the copy
                // reports. The counts are stored before this test, so the waiting call picks up
                // the newest ones.
                if (progressPosted_.exchange(true))
                    return;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before the counts are read: an update that arrives after the
                        // read then posts a call of its own instead of being lost.
                        progressPosted_.store(false);
                        if (progress_)
                            progress_->setProgress(copied_.load(), toCopy_.load());
                    },
                    Qt::QueuedConnection);
            };
            try {
                staged_ = stage(package, program, monitor, &stagingWhy_);
            } catch (const std::bad_alloc&) {
                // Out of memory for the copy (an address-space limit): the copy failed, and says so.
                stagingWhy_ = QString::fromLocal8Bit(std::strerror(ENOMEM));
            }
            // Queued, so that stagingEnded() runs in the object's thread and not in the one it has
            // to join.
            QMetaObject::invokeMethod(this, &Launcher::stagingEnded, Qt::QueuedConnection);
        });
    if (error == 0)
        return;
    // Nothing was copied and nothing starts; the application goes on. The text goes to stderr too,
    // for the log of who runs it.
    progress_.reset();
    // No thread runs, so stagingEnded() will not come to use the callback.
    whenStaged_ = {};
    const QString text = notStartedText(QString::fromLocal8Bit(std::strerror(error)));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (context_.prompts)
        context_.prompts->warn(parent(), text);
    report(false);
}

void Launcher::stagingEnded()
{
    // The join comes first: it makes the thread's writes to staged_ and stagingWhy_ visible here.
    stager_.join();
    progress_.reset();
    if (staged_.isEmpty()) {
        // A user who canceled needs no warning; the action still ends as failed.
        if (!cancelStaging_.load() && !stagingWhy_.isEmpty() && context_.prompts)
            context_.prompts->warn(parent(), notVerifiedText(programPath_, stagingWhy_));
        report(false);
        return;
    }
    // Swaps the package folder for the staged one: with folder /a/pkg, program /a/pkg/bin/x and
    // copy /b/s, the callback gets /b/s/bin/x. The callback is moved out first, so it can run only
    // once.
    std::exchange(whenStaged_, {})(staged_ + programPath_.mid(package_.folder.size()));
}

// Clears staged_ as it returns it, so the destructor no longer removes the folder; the caller has
// to see to it.
QString Launcher::takeStagedFolder()
{
    return std::exchange(staged_, {});
}

void Launcher::report(bool ok)
{
    if (reported_)
        return;
    reported_ = true;
    Q_EMIT finished(ok);
}

QString FirmUpdater::confirmText()
{
    static const QString text
        = tr("The system starts the %1 firmware update.<BR><BR>Close other applications before "
             "updating.<BR><B>While "
             "updating, make sure to never turn off the power of the %1 or unplug the cables.</B>")
              .arg(QStringLiteral("QB318"));
    return text;
}

FirmUpdater::~FirmUpdater()
{
    // A firmware write cut short may leave the device unusable: the updater is left to finish.
    if (process_)
        process_->disconnect(this);
}

void FirmUpdater::execute()
{
    // The text holds line-break and bold tags, hence rich text.
    if (!confirm(confirmText(), Qt::RichText))
        return;
    stage([this](const QString& program) { start(program); });
}

void FirmUpdater::start(const QString& program)
{
    // Its data files are read from where it runs: the checked copy, which goes when it ends.
    process_ = RunningUpdaters::instance().start(
        program, { QStringLiteral("-r") }, QFileInfo(program).absolutePath(), stagedFolder());
    if (!process_) {
        removeStagedPackage(takeStagedFolder());
        process_err(QProcess::FailedToStart);
        return;
    }
    // The folder was passed along with the start. Giving it up here keeps the destructor from
    // removing it under the running updater.
    takeStagedFolder();
    connect(process_, &UpdaterProcess::finished, this, &FirmUpdater::process_finished);
}

// A crash is a failure whatever its code: a normal exit with 1 reports true, a normal exit with 0
// reports false.
void FirmUpdater::process_finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The firmware updater's own convention: a non-zero code means it updated the device.
    report(exitStatus == QProcess::NormalExit && exitCode != 0);
}

void FirmUpdater::process_err(QProcess::ProcessError)
{
    report(false);
}

// Picks the command by suffix, ignoring case. For /t/A.MSI it gives msiexec.exe with /i and the
// path with backslashes; a file with another suffix is its own program, without arguments.
InstallerCommand installerCommand(const QString& installerPath)
{
    const QString suffix = QFileInfo(installerPath).suffix();
    if (suffix.compare(u"msi", Qt::CaseInsensitive) == 0) {
        QString windowsPath = installerPath;
        windowsPath.replace(u'/', u'\\');
        return { QStringLiteral("msiexec.exe"), { QStringLiteral("/i"), windowsPath } };
    }
    if (suffix.compare(u"mpkg", Qt::CaseInsensitive) == 0 || suffix.compare(u"pkg", Qt::CaseInsensitive) == 0)
        return { QStringLiteral("/System/Library/CoreServices/Installer.app/Contents/MacOS/Installer"),
            { installerPath } };
    return { installerPath, {} };
}

// Adds a space after each argument, the last included, and no quotes: /i and x give "/i x ".
QString parameterText(const QStringList& arguments)
{
    QString text;
    for (const QString& argument : arguments)
        text += argument + u' ';
    return text;
}

// For a non-administrator the real program becomes the first argument of the elevation program,
// ahead of its own arguments.
InstallerCommand elevatedCommand(const InstallerCommand& command, bool administrator)
{
    if (administrator)
        return command;
    return { QString::fromLatin1(kElevationProgram), QStringList { command.program } + command.arguments };
}

ToolsUpdater::ToolsUpdater(QObject* parent, const QString& programPath, const VerifiedPackage& package,
    const QMap<std::int32_t, std::int32_t>& groups, const QString& displayName, LaunchContext context)
    : Launcher(parent, programPath, package, groups, std::move(context))
    , displayName_(displayName)
{
}

QString ToolsUpdater::confirmText() const
{
    return tr(
        "This application will terminate after the %1 installer launches.\n\nFollow the on-screen "
        "instructions to install.\n(For details, refer to the installation guide included in the compressed "
        "file. )")
        .arg(displayName_);
}

QString ToolsUpdater::startFailedText(const QString& program)
{
    return tr("Failed to start \"%1\".").arg(QDir::toNativeSeparators(program));
}

void ToolsUpdater::execute()
{
    if (!confirm(confirmText(), Qt::PlainText))
        return;
    stage([this](const QString& program) { start(program); });
}

void ToolsUpdater::start(const QString& program)
{
    // With no way to ask, the user counts as no administrator and the command is elevated.
    const bool administrator = context_.isAdministrator && context_.isAdministrator();
    const InstallerCommand command = elevatedCommand(installerCommand(program), administrator);
    if (!context_.startDetached
        || !context_.startDetached(
            command.program, command.arguments, QFileInfo(program).absolutePath(), stagedFolder())) {
        removeStagedPackage(takeStagedFolder());
        // The application stays open: nothing replaces it.
        if (context_.prompts)
            context_.prompts->warn(parent(), startFailedText(programPath()));
        report(false);
        return;
    }
    // The installer replaces this application: its copy is its own to run from.
    takeStagedFolder();
    // Asked for only once the installer has started, so a failed start leaves the application
    // running.
    if (context_.closeApplication)
        context_.closeApplication();
    report(true);
}

} // namespace qb::updater
