#include "app/core/RegularFile.h"

#include "osal/RegularFile.h"
#include "text/Utf.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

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

QString replaceRefusal(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : systemError(errno);
    return S_ISREG(st.st_mode) ? QString() : notRegularText();
}

} // namespace qb::app
