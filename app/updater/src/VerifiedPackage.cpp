#include "updater/VerifiedPackage.h"

#include "updater/PrivateFolder.h"

#include "FileAt.h"
#include "FileNameBytes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include <sys/file.h>

namespace qb::updater {

namespace {

using detail::FolderResult;
using Fd = detail::UniqueFd;

enum class Copied { Same, Differs, Failed, Cancelled };

// The copy's running count, reported after each piece.
class Counter {
public:
    Counter(const StageMonitor& monitor, qint64 total)
        : monitor_(monitor)
        , total_(total)
    {
    }
    bool cancelled() const { return monitor_.cancel && monitor_.cancel->load(); }
    void add(qint64 bytes)
    {
        done_ += bytes;
        if (monitor_.progress)
            monitor_.progress(done_, total_);
    }

private:
    const StageMonitor& monitor_;
    qint64 total_;
    qint64 done_ = 0;
};

// Copies size bytes of in to out while hashing and compares the digest. A file with more bytes
// differs as soon as one byte past size is read: it is never read further.
Copied copyHashing(int in, int out, qint64 size, const QByteArray& digest, Counter& counter)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    qint64 left = size;
    for (;;) {
        if (counter.cancelled())
            return Copied::Cancelled;
        // One byte more than is left: an end of file must come there.
        const std::size_t want = static_cast<std::size_t>(std::min<qint64>(sizeof buffer, left + 1));
        const ssize_t n = ::read(in, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Copied::Failed;
        if (n == 0)
            break;
        if (n > left)
            return Copied::Differs;
        left -= n;
        hash.addData(QByteArrayView(buffer, n));
        if (!detail::writeAll(out, buffer, static_cast<std::size_t>(n)))
            return Copied::Failed;
        counter.add(n);
    }
    return left == 0 && hash.result() == digest ? Copied::Same : Copied::Differs;
}

std::vector<std::string> components(const QString& path)
{
    std::vector<std::string> parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        parts.push_back(part.toStdString());
    return parts;
}

Copied copyFile(int from, int to, const std::string& leaf, const PackageEntry& entry, Counter& counter)
{
    // Not blocking: a pipe put in the file's place must not hold the launch up.
    Fd in(::openat(from, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    // A file of another size is not the one that was unpacked: refused before it is read.
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != entry.size)
        return Copied::Differs;
    Fd out(::openat(to, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (out.get() < 0)
        return Copied::Failed;
    const Copied copied = copyHashing(in.get(), out.get(), entry.size, entry.digest, counter);
    if (copied == Copied::Same && ::close(out.release()) != 0)
        return Copied::Failed;
    return copied;
}

Copied copyLink(int from, int to, const std::string& leaf, const PackageEntry& entry, Counter& counter)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(from, leaf.c_str(), target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target) || n != entry.size)
        return Copied::Differs;
    // The same text as the signed one: the unpacking found it to stay inside the package.
    if (QCryptographicHash::hash(QByteArrayView(target, n), QCryptographicHash::Sha256) != entry.digest)
        return Copied::Differs;
    if (::symlinkat(std::string(target, static_cast<std::size_t>(n)).c_str(), to, leaf.c_str()) != 0)
        return Copied::Failed;
    counter.add(n);
    return Copied::Same;
}

Copied copyEntry(int fromRoot, int toRoot, const PackageEntry& entry, Counter& counter)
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
    return entry.kind == PackageEntry::Kind::Link ? copyLink(from.get(), to.get(), leaf, entry, counter)
                                                  : copyFile(from.get(), to.get(), leaf, entry, counter);
}

// The copies this process holds: each copy's folder and its log, open and locked.
std::mutex gHeldLock;
std::map<QString, int>& held()
{
    static std::map<QString, int> copies;
    return copies;
}

// A copy's folder as stagePackage names it, without the closing "/".
QString copyPath(const QString& folder)
{
    QString path = folder;
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The private folder, opened where it is and not through a link there.
Fd openBase(const QString& base)
{
    return Fd(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool lockWaiting(int fd)
{
    int r;
    do
        r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// Opens the log and takes its lock when no one holds it: no process has the copy any more.
bool lockUnused(int base, const std::string& log, Fd& lock)
{
    lock.reset(::openat(base, log.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    return lock.get() >= 0 && ::fstat(lock.get(), &st) == 0 && S_ISREG(st.st_mode)
        && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

// Removes the copy named name in base, and then its log. The copy's folder first: a log found
// alone is that of a removal cut short, never of a copy still being made. Anything but a folder
// in the copy's place, a link put there, is not the copy: it stays with its log.
void removeUnused(int base, const std::string& name)
{
    const std::string log = name + ".log";
    Fd lock;
    if (!lockUnused(base, log, lock))
        return;
    const detail::Removal removal = detail::removeFolderAt(base, name.c_str());
    if (removal == detail::Removal::Removed || removal == detail::Removal::Missing)
        ::unlinkat(base, log.c_str(), 0);
}

// Makes a copy's log in base, locked by hold, and then its folder; the folder, ending in "/", or
// empty.
QString makeCopyFolder(const QString& base, Fd& hold)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray log = QFile::encodeName(base + QStringLiteral("/launch-XXXXXX.log"));
        Fd made(::mkostemps(log.data(), 4, O_APPEND | O_CLOEXEC));
        if (made.get() < 0)
            return {};
        // A start that cleans up may have locked the new log before us and removed it: the
        // lock is then on a file that no longer has a name. Where the system has no locks, no
        // one can take it either.
        struct stat st { };
        if (lockWaiting(made.get()) && ::fstat(made.get(), &st) == 0 && st.st_nlink == 0)
            continue;
        const QByteArray folder = log.chopped(4);
        if (::mkdir(folder.constData(), 0700) == 0) {
            hold.reset(made.release());
            return QFile::decodeName(folder) + u'/';
        }
        const int error = errno;
        ::unlink(log.constData());
        if (error != EEXIST)
            return {};
    }
    return {};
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

QString stagePackage(const VerifiedPackage& package, QString* why, const StageMonitor& monitor)
{
    if (package.isEmpty())
        return refuse(why, QCoreApplication::translate("Launcher", "nothing of it was checked"));
    const QString base = privateTempFolder();
    Fd hold;
    const QString staged = base.isEmpty() ? QString() : makeCopyFolder(base, hold);
    if (staged.isEmpty())
        return refuse(why, QCoreApplication::translate("Launcher", "no private folder to start it from"));
    {
        const std::lock_guard<std::mutex> lock(gHeldLock);
        held()[staged] = hold.release();
    }
    Fd fromRoot(::open(
        detail::fileNameBytes(package.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd toRoot(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fromRoot.get() < 0)
        return refuse(why,
            QCoreApplication::translate("Launcher", "its folder %1 is gone")
                .arg(QDir::toNativeSeparators(package.folder)),
            staged);
    if (toRoot.get() < 0)
        return refuse(
            why, QCoreApplication::translate("Launcher", "no private folder to start it from"), staged);
    qint64 total = 0;
    for (const PackageEntry& entry : package.entries)
        total += entry.size;
    Counter counter(monitor, total);
    for (const PackageEntry& entry : package.entries) {
        switch (copyEntry(fromRoot.get(), toRoot.get(), entry, counter)) {
        case Copied::Same:
            continue;
        case Copied::Cancelled:
            return refuse(why, {}, staged);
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

int openStagedOutput(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(gHeldLock);
    const auto copy = held().find(folder);
    // The same open file as the hold, and so the same lock.
    return copy == held().end() ? -1 : ::fcntl(copy->second, F_DUPFD_CLOEXEC, 3);
}

void removeStagedPackage(const QString& folder)
{
    if (folder.isEmpty())
        return;
    {
        // Ours goes first: a lock that can be had then is held by no one else.
        const std::lock_guard<std::mutex> lock(gHeldLock);
        const auto copy = held().find(folder);
        if (copy != held().end()) {
            ::close(copy->second);
            held().erase(copy);
        }
    }
    const QFileInfo copy(copyPath(folder));
    const Fd base = openBase(copy.path());
    if (base.get() >= 0)
        removeUnused(base.get(), QFile::encodeName(copy.fileName()).toStdString());
}

bool boundStagedOutput(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(gHeldLock);
    const auto copy = held().find(folder);
    struct stat st { };
    // The program appends: what it writes after the cut stands at the new end, with no gap.
    return copy != held().end() && ::fstat(copy->second, &st) == 0 && st.st_size > kStagedOutputBound
        && ::ftruncate(copy->second, 0) == 0;
}

QString stagedOutputPath(const QString& folder)
{
    return copyPath(folder) + QStringLiteral(".log");
}

void removeUnusedStagedPackages()
{
    const QString base = privateTempFolder();
    if (base.isEmpty())
        return;
    const Fd parent = openBase(base);
    if (parent.get() < 0)
        return;
    const QStringList logs = QDir(base).entryList({ QStringLiteral("launch-*.log") }, QDir::Files);
    for (const QString& log : logs)
        removeUnused(parent.get(), QFile::encodeName(log.chopped(4)).toStdString());
}

} // namespace qb::updater
