#include "updater/LaunchContext.h"

#include "updater/UpdaterProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <unistd.h>

namespace qb::updater {

namespace {

UpdatePrompts* gPrompts = nullptr;

std::function<void()>& applicationCloser()
{
    static std::function<void()> closer;
    return closer;
}

} // namespace

void setUpdatePrompts(UpdatePrompts* prompts)
{
    gPrompts = prompts;
}

UpdatePrompts* updatePrompts()
{
    return gPrompts;
}

void setApplicationCloser(std::function<void()> closer)
{
    applicationCloser() = std::move(closer);
}

LaunchContext applicationLaunchContext()
{
    LaunchContext context;
    context.prompts = gPrompts;
    context.stage = [](const VerifiedPackage& package, const QString& program, const StageMonitor& monitor,
                        QString* why) {
        const PackageEntry* entry = package.entryAt(program);
        if (!entry || entry->kind != PackageEntry::Kind::File) {
            if (why)
                *why = QCoreApplication::translate("Launcher", "it is no file that the maker signed");
            return QString();
        }
        return stagePackage(package, why, monitor);
    };
    // An elevated token on the original platform; here the effective user being root.
    context.isAdministrator = [] { return ::geteuid() == 0; };
    context.startDetached = [](const QString& program, const QStringList& arguments,
                                const QString& workingFolder, const QString& stagedCopy) {
        // Only a configured absolute path: never a search of PATH, never a shell.
        return QDir::isAbsolutePath(program)
            && RunningUpdaters::instance().startInstaller(program, arguments, workingFolder, stagedCopy);
    };
    // Quit closes every top-level window through its close event before the loop ends.
    context.closeApplication = [] {
        if (applicationCloser())
            applicationCloser()();
        else if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::postEvent(app, new QEvent(QEvent::Quit));
    };
    return context;
}

} // namespace qb::updater
