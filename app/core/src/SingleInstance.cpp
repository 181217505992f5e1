/*
 * Decides whether a start is the first one of its executable and, if not, runs the short hand-over
 * to the instance already there. The executable's path is turned into a name from which both the
 * lock file and the socket's file name are made; the lock lasts as long as its InstanceLock. The
 * command-line functions share one list of Qt's options, so that an option's value is not taken
 * for a scene file.
 */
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
#include <cstring>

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
    // readlink neither ends the text with a NUL nor reports a cut, so a result that fills the
    // buffer is refused as possibly incomplete.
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
    // The open descriptor carries the lock, which lasts until the destructor closes it or the
    // process ends.
    if (rc == 0)
        return;
    // Only a lock held elsewhere makes this a second instance; other errors do not. errno is read
    // before close can change it.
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
    // /opt/Tarn/app becomes opttarnapp. A name over 200 bytes in UTF-8 gives way to its 64-digit
    // hash, which bounds the length of the lock's file name.
    QString name = executablePath.toLower();
    name.remove(QLatin1Char('/'));
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kMaxNameBytes)
        return name;
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sceneServerName(const QString& executablePath)
{
    // Hashing and cutting keep this part short whatever the executable's path, since a Unix socket
    // path has room for only about a hundred bytes.
    const QString file = detail::kSceneServerFile + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(
            InstanceLock::nameFor(executablePath).toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(detail::kProgramDigits));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An unset or relative folder is passed over for the object folder. SceneNameSender takes an
    // empty result as having no socket folder.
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

namespace {

// Qt's options that take the next argument as their value (the GUI's, the widgets' and the X11
// platform's), those that take none, and those that take theirs after '=' only.
bool isQtOptionWithValue(QStringView name)
{
    static const QStringList names { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("geometry"), QStringLiteral("qwindowtitle"), QStringLiteral("title"),
        QStringLiteral("qwindowicon"), QStringLiteral("icon"), QStringLiteral("session"),
        QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("visual"), QStringLiteral("style"),
        QStringLiteral("stylesheet") };
    return names.contains(name);
}

bool isQtOption(QStringView name)
{
    static const QStringList flags { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
        QStringLiteral("testability"), QStringLiteral("nograb"), QStringLiteral("dograb"),
        QStringLiteral("qdevel") };
    static const QStringList withEquals { QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("qmljsdebugger") };
    // With '=' only the second list counts: style=fusion is known, platform=xcb is not. Without
    // it, style is known too and takes the next argument.
    if (const qsizetype equals = name.indexOf(u'='); equals > 0)
        return withEquals.contains(name.left(equals));
    return flags.contains(name) || isQtOptionWithValue(name);
}

QStringView optionName(QStringView argument)
{
    // Both -style and --style give style. Callers test for a bare -- first.
    return argument.mid(argument.startsWith(u"--") ? 2 : 1);
}

bool isEndOfOptions(QStringView argument)
{
    return argument == u"--";
}

} // namespace

QStringList commandLinePaths(const QStringList& arguments)
{
    // For prog -style fusion a.qb -- -b.qb the result is a.qb and -b.qb: fusion is skipped as the
    // value of -style, and whatever follows -- is a path.
    QStringList paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QStringView argument = arguments[i];
        if (isEndOfOptions(argument)) {
            paths += arguments.mid(i + 1);
            break;
        }
        if (!argument.startsWith(u'-')) {
            paths << arguments[i];
            continue;
        }
        if (isQtOptionWithValue(optionName(argument)))
            ++i;
    }
    return paths;
}

QString unknownOption(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QStringView argument = arguments[i];
        if (isEndOfOptions(argument))
            break;
        if (!argument.startsWith(u'-'))
            continue;
        const QStringView name = optionName(argument);
        if (!isQtOption(name))
            return arguments[i];
        // The value goes to Qt, whatever it starts with.
        if (isQtOptionWithValue(name))
            ++i;
    }
    return {};
}

QByteArray unknownOptionLine(const QString& option)
{
    const QByteArray shown = escapedFileName(option);
    return "tarnQuil_QB318: unknown option " + shown
        + " (a scene file whose name starts with '-' is named after --: tarnQuil_QB318 -- " + shown + ")";
}

int qtArgumentCount(int argc, const char* const* argv)
{
    // The index of -- is also the count of arguments before it, so Qt does not see what follows
    // and cannot take a scene file's name for an option.
    for (int i = 1; i < argc && argv[i]; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            return i;
    return argc;
}

int runSecondInstance(int argc, char** argv, const QString& executablePath)
{
    // Copied before QCoreApplication exists, because that removes the options it recognises from
    // argv.
    const QStringList arguments = commandLineArguments(argc, argv);
    // Qt keeps a reference to this count, so it has to outlive application.
    int qtArguments = qtArgumentCount(argc, argv);
    QCoreApplication application(qtArguments, argv);
    // The constructor only queues the first try; the connection is made inside exec, which the
    // sender ends with quit once the outcome is known.
    SceneNameSender sender(arguments, executablePath);
    application.exec();
    if (sender.handedOver())
        return 0;
    const QByteArray line = sender.failureLine() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace qb::app
