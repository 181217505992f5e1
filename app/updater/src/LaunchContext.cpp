#include "updater/LaunchContext.h"

#include "updater/PrivateFolder.h"

#include "UniqueFd.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::updater {

namespace {

UpdatePrompts* gPrompts = nullptr;

std::function<void()>& applicationCloser()
{
    static std::function<void()> closer;
    return closer;
}

using Fd = detail::UniqueFd;

QString refuse(QString* why, const char* text)
{
    if (why)
        *why = QString::fromLatin1(text);
    return {};
}

// Copies in to out while hashing; the digest, empty on any failure.
QByteArray copyHashing(int in, int out)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return {};
            done += w;
        }
    }
    return hash.result();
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

QString stageVerifiedCopy(const QString& program, const QByteArray& digest, QString* why)
{
    if (digest.isEmpty())
        return refuse(why, "no digest is known for the program");
    Fd in(::open(QFile::encodeName(program).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st { };
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(why, "program missing, a link or not a regular file");
    const QString base = privateTempFolder();
    if (base.isEmpty())
        return refuse(why, "no private folder");
    QByteArray folder = QFile::encodeName(base + QStringLiteral("/launch-XXXXXX"));
    if (!::mkdtemp(folder.data()))
        return refuse(why, "no private folder");
    const QString copy = QFile::decodeName(folder) + u'/' + QFileInfo(program).fileName();
    Fd out(::open(
        QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    const QByteArray copied = out.get() >= 0 ? copyHashing(in.get(), out.get()) : QByteArray();
    const bool closed = out.get() >= 0 && ::close(out.release()) == 0;
    if (copied.isEmpty() || !closed || copied != digest) {
        removeStagedCopy(copy);
        return refuse(why,
            copied.isEmpty() || !closed ? "program could not be copied"
                                        : "program differs from the signed one");
    }
    return copy;
}

void removeStagedCopy(const QString& copy)
{
    if (copy.isEmpty())
        return;
    QFile::remove(copy);
    QDir().rmdir(QFileInfo(copy).absolutePath());
}

void setApplicationCloser(std::function<void()> closer)
{
    applicationCloser() = std::move(closer);
}

LaunchContext applicationLaunchContext()
{
    LaunchContext context;
    context.prompts = gPrompts;
    context.stage = [](QObject* parent, const QString& program, const QByteArray& digest) {
        const QString copy = stageVerifiedCopy(program, digest);
        // Stands in for the system's own notice of an untrusted program.
        if (copy.isEmpty()) {
            if (UpdatePrompts* prompts = updatePrompts())
                prompts->warn(parent,
                    QCoreApplication::translate("Launcher", "The signature of %1 could not be verified.")
                        .arg(QDir::toNativeSeparators(program)));
        }
        return copy;
    };
    // An elevated token on the original platform; here the effective user being root.
    context.isAdministrator = [] { return ::geteuid() == 0; };
    context.startDetached
        = [](const QString& program, const QStringList& arguments, const QString& workingFolder) {
              // Only a configured absolute path: never a search of PATH, never a shell.
              if (!QDir::isAbsolutePath(program))
                  return false;
              return QProcess::startDetached(program, arguments, workingFolder);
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
