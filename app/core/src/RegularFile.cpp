#include "app/core/RegularFile.h"

#include "osal/RegularFile.h"
#include "text/Utf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::app {

namespace {

QString notRegularText()
{
    return QCoreApplication::translate("RegularFile", "it is not a regular file");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString decodeFileName(const QByteArray& bytes)
{
    return QString::fromStdU16String(
        qb::text::fileNameToUtf16(std::string_view(bytes.constData(), bytes.size())));
}

QByteArray encodeFileName(const QString& name)
{
    return QByteArray::fromStdString(qb::text::fileNameToBytes(name.toStdU16String()));
}

QString localFileName(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // Another host's file is named as toLocalFile names it; its bytes are no concern here.
    // "localhost" is this machine, as an empty host is.
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return url.toLocalFile();
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // No file's name holds a NUL; the system would read the name only up to it, another file's.
    if (bytes.contains('\0'))
        return {};
    return decodeFileName(bytes);
}

QString shownFileName(const QString& name)
{
    return QFile::decodeName(encodeFileName(name));
}

QString absoluteFileName(const QString& path)
{
    if (!QDir::isRelativePath(path))
        return QDir::cleanPath(path);
    QString folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = decodeFileName(QByteArray(cwd));
        std::free(cwd);
    } else {
        folder = QDir::currentPath();
    }
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

bool openRegularFile(QFile& file, const QString& path, QString* why)
{
    bool notRegular = false;
    const int fd = qb::osal::openRegularFile(encodeFileName(path).constData(), &notRegular);
    if (fd < 0) {
        if (why)
            *why = notRegular ? notRegularText() : systemError(errno);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

namespace {

// The type and mode of what is at path (links followed); nothing, with errno set, when nothing
// can be found there.
std::optional<mode_t> modeOf(const QString& path)
{
    struct stat st { };
    if (path.isEmpty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (::stat(encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode;
}

} // namespace

bool fileExists(const QString& path)
{
    return modeOf(path).has_value();
}

bool isRegularFile(const QString& path)
{
    const std::optional<mode_t> mode = modeOf(path);
    return mode && S_ISREG(*mode);
}

bool isFolder(const QString& path)
{
    const std::optional<mode_t> mode = modeOf(path);
    return mode && S_ISDIR(*mode);
}

namespace {

// The entries of folder whose names show as shown, as the application holds them; none when
// the folder cannot be read.
QStringList entriesShownAs(const QString& folder, const QString& shown)
{
    QStringList found;
    DIR* entries = ::opendir(encodeFileName(folder).constData());
    if (!entries)
        return found;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && QFile::decodeName(name) == shown)
            found << decodeFileName(name);
    }
    ::closedir(entries);
    return found;
}

QString lookAlikeRefusal(const QString& folder, const QString& name, qsizetype found)
{
    const QString where = QDir::toNativeSeparators(shownFileName(folder));
    const QString sign { QChar(QChar::ReplacementCharacter) };
    const QString what = found == 0
        ? QCoreApplication::translate("RegularFile", "Nothing in %1 is named %2.").arg(where, name)
        : QCoreApplication::translate("RegularFile", "Several names in %1 show as %2.").arg(where, name);
    return what + QLatin1Char('\n')
        + QCoreApplication::translate("RegularFile",
            "%1 stands for a character of a name that cannot be shown. Choose a name without it.")
              .arg(sign);
}

} // namespace

QString fileFromDialogAnswer(const QString& answer, const QString& proposed, QString* why)
{
    const QStringList parts = absoluteFileName(answer).split(QLatin1Char('/'));
    const QStringList offered = absoluteFileName(proposed).split(QLatin1Char('/'));
    // Both absolute: the first part is the empty one before the root.
    QString file;
    bool kept = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        kept = kept && i < offered.size() && shownFileName(offered[i]) == part;
        QString name = part;
        if (kept) {
            name = offered[i];
        } else if (part.contains(QChar(QChar::ReplacementCharacter))) {
            const QString folder = file.isEmpty() ? QStringLiteral("/") : file;
            const QStringList found = entriesShownAs(folder, part);
            if (found.size() != 1) {
                if (why)
                    *why = lookAlikeRefusal(folder, part, found.size());
                return {};
            }
            name = found.front();
        }
        file += i == 0 ? name : QLatin1Char('/') + name;
    }
    return file;
}

QString replaceRefusal(const QString& path)
{
    const std::optional<mode_t> mode = modeOf(path);
    if (!mode)
        return errno == ENOENT ? QString() : systemError(errno);
    return S_ISREG(*mode) ? QString() : notRegularText();
}

namespace {

constexpr int kMaxLinks = 40; // the system's own limit on links in a row
constexpr int kNameTries = 100;

// The file a save replaces: path, or the file its links lead to, which a link to nothing names
// as the file to make. A relative link is read from its own folder.
QByteArray replacedFile(QByteArray path)
{
    std::vector<char> target(PATH_MAX);
    for (int link = 0; link < kMaxLinks; ++link) {
        struct stat st { };
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
        if (n <= 0 || std::size_t(n) >= target.size())
            return path;
        QByteArray next(target.data(), qsizetype(n));
        if (!next.startsWith('/'))
            next.prepend(path.left(path.lastIndexOf('/') + 1));
        path = next;
    }
    return path;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

FileReplaced replaceFile(const QString& path, const QByteArray& contents, QString* why)
{
    const auto fail = [why](FileReplaced result) {
        if (why)
            *why = systemError(errno);
        return result;
    };
    const QByteArray target = replacedFile(encodeFileName(path));
    struct stat old { };
    const bool replacing = ::stat(target.constData(), &old) == 0;
    // The old file's readers only until its permissions are copied, as QSaveFile does.
    const mode_t mode = replacing ? 0600 : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameTries; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(FileReplaced::kNotMade);
    int error = 0;
    if (replacing && ::fchmod(fd, old.st_mode & 0777) != 0)
        error = errno;
    else if (!writeAll(fd, contents) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        errno = error;
        return fail(FileReplaced::kNotWritten);
    }
    // The rename lasts only once the folder is on the disk too; the file is replaced already.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FileReplaced::kDone;
}

} // namespace qb::app
