#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"
#include "osal/ObjectFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qb::app {
namespace {

// Leaves room for "instance-" and ".lock" within a file name's 255 bytes.
constexpr qsizetype kMaxNameBytes = 200;

} // namespace

QString runningExecutable()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
}

InstanceLock::InstanceLock()
    : InstanceLock(runningExecutable())
{
}

InstanceLock::InstanceLock(const QString& executablePath)
{
    if (executablePath.isEmpty())
        return;
    const int folder = qb::osal::openObjectFolder();
    if (folder < 0)
        return;
    const QByteArray file = "instance-" + nameFor(executablePath).toUtf8() + ".lock";
    // Close-on-exec: a program started from the application must not hold the lock on after
    // the application ended, or no later start would ever be a first instance again.
    fd_ = openat(folder, file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(folder);
    if (fd_ < 0)
        return;
    int rc;
    do
        rc = flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return;
    second_ = errno == EWOULDBLOCK;
    close(fd_);
    fd_ = -1;
}

InstanceLock::~InstanceLock()
{
    // The file stays: removing it could let a starting instance lock a file that is
    // already unlinked while a third one creates a new one.
    if (fd_ >= 0)
        close(fd_);
}

QString InstanceLock::nameFor(const QString& executablePath)
{
    QString name = executablePath.toLower();
    name.remove(QLatin1Char('/'));
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kMaxNameBytes)
        return name;
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sceneServerName(const QString& executablePath)
{
    const QString file = detail::kSceneServerFile + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(
            InstanceLock::nameFor(executablePath).toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(detail::kProgramDigits));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        return QFile::decodeName(runtime) + QLatin1Char('/') + file;
    // Opening makes the folder (private to this user) when it does not exist yet.
    const int folder = qb::osal::openObjectFolder();
    if (folder < 0)
        return {};
    close(folder);
    return QFile::decodeName(QByteArray::fromStdString(qb::osal::objectFolderPath())) + QLatin1Char('/')
        + file;
}

QStringList commandLineArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments << decodeFileName(QByteArray(argv[i]));
    return arguments;
}

QStringList commandLinePaths(const QStringList& arguments)
{
    // Qt's options that take the next argument as their value (the GUI's, the widgets' and
    // the X11 platform's).
    static const QStringList withValue { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("geometry"), QStringLiteral("qwindowtitle"), QStringLiteral("title"),
        QStringLiteral("qwindowicon"), QStringLiteral("icon"), QStringLiteral("session"),
        QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("visual"), QStringLiteral("style"),
        QStringLiteral("stylesheet") };
    QStringList paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QStringView argument = arguments[i];
        if (!argument.startsWith(u'-')) {
            paths << arguments[i];
            continue;
        }
        argument = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        if (!argument.contains(u'=') && withValue.contains(argument))
            ++i;
    }
    return paths;
}

int runSecondInstance(int argc, char** argv, const QString& executablePath)
{
    QCoreApplication application(argc, argv);
    SceneNameSender sender(commandLineArguments(argc, argv), executablePath);
    application.exec();
    if (sender.handedOver())
        return 0;
    const QByteArray line = sender.failureLine() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace qb::app
