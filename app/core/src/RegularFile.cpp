#include "app/core/RegularFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::app {

namespace {

QString notRegular()
{
    return QCoreApplication::translate("RegularFile", "it is not a regular file");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool openRegularFile(QFile& file, const QString& path, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a FIFO cannot hold the open; a regular file reads the same.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = systemError(errno);
        return false;
    }
    struct stat st { };
    const bool inspected = ::fstat(fd, &st) == 0;
    if (!inspected || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (why)
            *why = inspected ? notRegular() : systemError(error);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

QString replaceRefusal(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : systemError(errno);
    return S_ISREG(st.st_mode) ? QString() : notRegular();
}

} // namespace qb::app
