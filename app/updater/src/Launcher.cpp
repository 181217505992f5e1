#include "updater/Launcher.h"

#include <QDir>
#include <QFileInfo>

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

QByteArray Launcher::digest() const
{
    const PackageEntry* entry = package_.entryAt(programPath_);
    return entry && entry->kind == PackageEntry::Kind::File ? entry->digest : QByteArray();
}

bool Launcher::confirm(const QString& text, Qt::TextFormat format)
{
    if (context_.prompts && context_.prompts->askContinue(parent(), text, format))
        return true;
    report(false);
    return false;
}

QString Launcher::stage()
{
    if (QDir::isAbsolutePath(programPath_) && programPath_.startsWith(package_.folder) && context_.stage)
        staged_ = context_.stage(parent(), package_, programPath_);
    if (staged_.isEmpty()) {
        report(false);
        return {};
    }
    return staged_ + programPath_.mid(package_.folder.size());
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
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(30000);
    }
    removeStagedPackage(stagedFolder());
}

void FirmUpdater::execute()
{
    if (!confirm(confirmText(), Qt::RichText))
        return;
    const QString program = stage();
    if (program.isEmpty())
        return;
    process_ = new QProcess(this);
    // Its data files are read from where it runs: the checked copy.
    process_->setWorkingDirectory(QFileInfo(program).absolutePath());
    connect(process_, &QProcess::finished, this, &FirmUpdater::process_finished);
    connect(process_, &QProcess::errorOccurred, this, &FirmUpdater::process_err);
    process_->start(program, { QStringLiteral("-r") });
}

void FirmUpdater::process_finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The firmware updater's own convention: a non-zero code means it updated the device.
    report(exitStatus == QProcess::NormalExit && exitCode != 0);
}

void FirmUpdater::process_err(QProcess::ProcessError)
{
    report(false);
}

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

QString parameterText(const QStringList& arguments)
{
    QString text;
    for (const QString& argument : arguments)
        text += argument + u' ';
    return text;
}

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
    // The installer replaces this application: its copy stays for it to run from.
    const QString program = stage();
    if (program.isEmpty())
        return;
    const bool administrator = context_.isAdministrator && context_.isAdministrator();
    const InstallerCommand command = elevatedCommand(installerCommand(program), administrator);
    if (!context_.startDetached
        || !context_.startDetached(command.program, command.arguments, QFileInfo(program).absolutePath())) {
        removeStagedPackage(stagedFolder());
        // The application stays open: nothing replaces it.
        if (context_.prompts)
            context_.prompts->warn(parent(), startFailedText(programPath()));
        report(false);
        return;
    }
    if (context_.closeApplication)
        context_.closeApplication();
    report(true);
}

} // namespace qb::updater
