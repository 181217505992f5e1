#include "updater/VerifiedPackage.h"

#include "updater/PrivateFolder.h"

#include "FileAt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>

namespace qb::updater {

namespace {

using detail::FolderResult;
using Fd = detail::UniqueFd;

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
        if (!detail::writeAll(out, buffer, static_cast<std::size_t>(n)))
            return {};
    }
    return hash.result();
}

std::vector<std::string> components(const QString& path)
{
    std::vector<std::string> parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        parts.push_back(part.toStdString());
    return parts;
}

enum class Copied { Same, Differs, Failed };

Copied copyFile(int from, int to, const std::string& leaf, const QByteArray& digest)
{
    // Not blocking: a pipe put in the file's place must not hold the launch up.
    Fd in(::openat(from, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Copied::Differs;
    Fd out(::openat(to, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (out.get() < 0)
        return Copied::Failed;
    const QByteArray copied = copyHashing(in.get(), out.get());
    if (copied.isEmpty() || ::close(out.release()) != 0)
        return Copied::Failed;
    return copied == digest ? Copied::Same : Copied::Differs;
}

Copied copyLink(int from, int to, const std::string& leaf, const QByteArray& digest)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(from, leaf.c_str(), target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
        return Copied::Differs;
    // The same text as the signed one: the unpacking found it to stay inside the package.
    if (QCryptographicHash::hash(QByteArrayView(target, n), QCryptographicHash::Sha256) != digest)
        return Copied::Differs;
    return ::symlinkat(std::string(target, static_cast<std::size_t>(n)).c_str(), to, leaf.c_str()) == 0
        ? Copied::Same
        : Copied::Failed;
}

Copied copyEntry(int fromRoot, int toRoot, const PackageEntry& entry)
{
    std::vector<std::string> parts = components(entry.path);
    if (parts.empty())
        return Copied::Differs;
    const bool folder = entry.kind == PackageEntry::Kind::Folder;
    const std::string leaf = folder ? std::string() : parts.back();
    if (!folder)
        parts.pop_back();
    Fd from;
    Fd to;
    const FolderResult source = detail::openFolderAt(fromRoot, parts, false, from);
    if (source != FolderResult::Opened)
        return Copied::Differs;
    if (detail::openFolderAt(toRoot, parts, true, to) != FolderResult::Opened)
        return Copied::Failed;
    if (folder)
        return Copied::Same;
    return entry.kind == PackageEntry::Kind::Link ? copyLink(from.get(), to.get(), leaf, entry.digest)
                                                  : copyFile(from.get(), to.get(), leaf, entry.digest);
}

QString refuse(QString* why, const QString& text, const QString& staged = {})
{
    if (!staged.isEmpty())
        removeStagedPackage(staged);
    if (why)
        *why = text;
    return {};
}

} // namespace

const PackageEntry* VerifiedPackage::entryAt(const QString& path) const
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return nullptr;
    const QString relative = path.mid(folder.size());
    for (const PackageEntry& entry : entries)
        if (entry.path == relative)
            return &entry;
    return nullptr;
}

QString stagePackage(const VerifiedPackage& package, QString* why)
{
    if (package.isEmpty())
        return refuse(why, QCoreApplication::translate("Launcher", "nothing of it was checked"));
    const QString base = privateTempFolder();
    QByteArray made = QFile::encodeName(base + QStringLiteral("/launch-XXXXXX"));
    if (base.isEmpty() || !::mkdtemp(made.data()))
        return refuse(why, QCoreApplication::translate("Launcher", "no private folder to start it from"));
    const QString staged = QFile::decodeName(made) + u'/';
    Fd fromRoot(::open(
        QFile::encodeName(package.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd toRoot(::open(made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fromRoot.get() < 0)
        return refuse(why,
            QCoreApplication::translate("Launcher", "its folder %1 is gone")
                .arg(QDir::toNativeSeparators(package.folder)),
            staged);
    if (toRoot.get() < 0)
        return refuse(
            why, QCoreApplication::translate("Launcher", "no private folder to start it from"), staged);
    for (const PackageEntry& entry : package.entries) {
        switch (copyEntry(fromRoot.get(), toRoot.get(), entry)) {
        case Copied::Same:
            continue;
        case Copied::Differs:
            return refuse(why,
                QCoreApplication::translate("Launcher", "%1 differs from what the maker signed")
                    .arg(entry.path),
                staged);
        case Copied::Failed:
            return refuse(why,
                QCoreApplication::translate("Launcher", "%1 could not be copied").arg(entry.path), staged);
        }
    }
    return staged;
}

void removeStagedPackage(const QString& folder)
{
    // Links inside are removed as links.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace qb::updater
