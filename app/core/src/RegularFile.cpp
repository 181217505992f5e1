/*
 * Carries file names between Qt strings and the bytes the system knows them by, and opens, tests
 * and replaces files by those bytes. Names come in through decodeFileName and go back through
 * encodeFileName before a system call, so a name that is no UTF-8 still leads to its own file.
 * shownFileName gives the form Qt can display, and fileFromDialogAnswer works back from that form
 * to the real name. Failures are handed back as text for the user.
 */
#include "app/core/RegularFile.h"

#include "osal/FileReplacement.h"
#include "osal/RegularFile.h"
#include "text/Escape.h"
#include "text/Utf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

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
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and undoing the percent
    // signs yields the raw bytes: "%E9" becomes the single byte E9, which reading the URL as UTF-8
    // would not keep.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // No file's name holds a NUL; the system would read the name only up to it, another file's.
    if (bytes.contains('\0'))
        return {};
    return decodeFileName(bytes);
}

QByteArray escapedFileName(const QString& name)
{
    const QByteArray bytes = encodeFileName(name);
    return QByteArray::fromStdString(
        qb::text::escapeControls(std::string_view(bytes.constData(), bytes.size())));
}

QString terminalText(const QString& text)
{
    // Each line is escaped by itself, so the line breaks of a message survive while control
    // characters within a line do not.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        line = QString::fromStdString(
            qb::text::escapeControls(std::string_view(bytes.constData(), bytes.size())));
    }
    return lines.join(QLatin1Char('\n'));
}

QString shownFileName(const QString& name)
{
    // Different names can come out the same here, because bytes that are no UTF-8 turn into
    // U+FFFD. The result serves for display and comparison; it need not lead back to the file.
    return QFile::decodeName(encodeFileName(name));
}

QString absoluteFileName(const QString& path)
{
    if (!QDir::isRelativePath(path))
        return QDir::cleanPath(path);
    QString folder;
    // Given a null buffer, getcwd allocates the result itself, hence the free. Its bytes keep a
    // folder name that is no UTF-8, so Qt's currentPath is used only when getcwd fails.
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
    // QFile gets the descriptor just opened instead of the path, since opening by name again could
    // find another file there. From here on file owns the descriptor and closes it; only after a
    // failed open is that done by hand.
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
        // stat is not called for an empty path, so errno is set to what stat would report for one.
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
        // Compares the shown forms but collects the real names, so two entries that differ only in
        // bytes that are no UTF-8 are both found.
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

// Rebuilds the real path from the dialog's answer, part by part. Leading parts that look like the
// proposal's take the proposal's real names; after that, a part holding U+FFFD is looked up in the
// folder built so far, and other parts stand as typed. If the proposal is /a/b<E9>/x and the
// answer /a/b<U+FFFD>/y, the folder keeps its byte E9 and y is taken as it is.
QString fileFromDialogAnswer(const QString& answer, const QString& proposed, QString* why)
{
    const QStringList parts = absoluteFileName(answer).split(QLatin1Char('/'));
    const QStringList offered = absoluteFileName(proposed).split(QLatin1Char('/'));
    // Both absolute: the first part is the empty one before the root.
    QString file;
    bool kept = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Once one part differs, kept stays false: the proposal's later names belong to another
        // folder, even where their text matches again.
        kept = kept && i < offered.size() && shownFileName(offered[i]) == part;
        QString name = part;
        if (kept) {
            name = offered[i];
        } else if (part.contains(QChar(QChar::ReplacementCharacter))) {
            const QString folder = file.isEmpty() ? QStringLiteral("/") : file;
            const QStringList found = entriesShownAs(folder, part);
            // Only a single match tells which entry was meant. With none or several the answer is
            // refused with an empty result, so that no other file is read or overwritten by
            // guesswork.
            if (found.size() != 1) {
                if (why)
                    *why = lookAlikeRefusal(folder, part, found.size());
                return {};
            }
            name = found.front();
        }
        // Part 0 is empty, so for /a/b file grows from empty to /a and then /a/b; the slash goes
        // before each later part.
        file += i == 0 ? name : QLatin1Char('/') + name;
    }
    return file;
}

QString replaceRefusal(const QString& path)
{
    bool notRegular = false;
    // The error code decides: 0 gives an empty text, meaning no refusal, and notRegular only
    // selects the wording for the other codes.
    const int error = qb::osal::replaceRefusal(encodeFileName(path).constData(), &notRegular);
    return error == 0 ? QString() : notRegular ? notRegularText() : systemError(error);
}

QString Replacement::note() const
{
    QString text = existed ? QCoreApplication::translate("RegularFile", "The file was not changed.")
                           : QCoreApplication::translate("RegularFile", "No file was made.");
    if (!leftOver.isEmpty())
        text += QLatin1Char('\n')
            + QCoreApplication::translate(
                "RegularFile", "The new contents are left in %1, which could not be removed.")
                  .arg(QDir::toNativeSeparators(shownFileName(leftOver)));
    return text;
}

QString Replacement::failureText(const QString& firstLine) const
{
    QString reason = why;
    // The reasons start in lower case, and here one becomes a sentence: "it is not a regular file"
    // turns into "It is not a regular file." The check keeps reason[0] off an empty string.
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return firstLine + QLatin1Char('\n') + reason + QLatin1Char('.') + QLatin1Char('\n') + note();
}

Replacement replaceFile(const QString& path, const QByteArray& contents)
{
    qb::osal::FileReplacement file(encodeFileName(path).constData());
    // After a failed step neither writes: the first failure is the one reported, and commit()
    // only removes the temporary file.
    file.write(contents.constData(), std::size_t(contents.size()));
    file.commit();
    return replacementOf(file);
}

Replacement replacementOf(const qb::osal::FileReplacement& file)
{
    Replacement result;
    // existed and leftOver are filled in before the outcome is looked at, because note() builds
    // its text from them after a failure.
    result.existed = file.existed();
    result.leftOver
        = file.leftOver().empty() ? QString() : decodeFileName(QByteArray::fromStdString(file.leftOver()));
    switch (file.failure()) {
    // Success returns early and leaves outcome and why as Replacement initialises them; the
    // failures go on to the shared line that sets why.
    case qb::osal::FileReplacement::Failure::kNone:
        return result;
    case qb::osal::FileReplacement::Failure::kRefused:
        result.outcome = FileReplaced::kRefused;
        break;
    case qb::osal::FileReplacement::Failure::kNotMade:
        result.outcome = FileReplaced::kNotMade;
        break;
    case qb::osal::FileReplacement::Failure::kNotWritten:
        result.outcome = FileReplaced::kNotWritten;
        break;
    }
    result.why = file.notRegular() ? notRegularText() : systemError(file.error());
    return result;
}

} // namespace qb::app
