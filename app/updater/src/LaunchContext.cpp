#include "updater/LaunchContext.h"

#include "updater/SignatureCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QProcess>

#include <unistd.h>

namespace qb::updater {

namespace {

UpdatePrompts* gPrompts = nullptr;

} // namespace

void setUpdatePrompts(UpdatePrompts* prompts)
{
    gPrompts = prompts;
}

UpdatePrompts* updatePrompts()
{
    return gPrompts;
}

LaunchContext applicationLaunchContext()
{
    LaunchContext context;
    context.prompts = gPrompts;
    context.verify = [](QObject* parent, const QString& program) {
        if (verifyFileSignature(program))
            return true;
        // Stands in for the system's own notice of an untrusted program.
        if (UpdatePrompts* prompts = updatePrompts())
            prompts->warn(parent,
                QCoreApplication::translate("Launcher", "The signature of %1 could not be verified.")
                    .arg(QDir::toNativeSeparators(program)));
        return false;
    };
    // An elevated token on the original platform; here the effective user being root.
    context.isAdministrator = [] { return ::geteuid() == 0; };
    context.startDetached = [](const QString& program, const QStringList& arguments) {
        // Only a configured absolute path: never a search of PATH, never a shell.
        if (!QDir::isAbsolutePath(program))
            return false;
        return QProcess::startDetached(program, arguments);
    };
    // Quit closes every top-level window through its close event before the loop ends.
    context.closeApplication = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::postEvent(app, new QEvent(QEvent::Quit));
    };
    return context;
}

} // namespace qb::updater
