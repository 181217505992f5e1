#include "app/core/RegularFile.h"

#include "osal/RegularFile.h"
#include "text/Utf.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>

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

QString replaceRefusal(const QString& path)
{
    const std::optional<mode_t> mode = modeOf(path);
    if (!mode)
        return errno == ENOENT ? QString() : systemError(errno);
    return S_ISREG(*mode) ? QString() : notRegularText();
}

} // namespace qb::app
