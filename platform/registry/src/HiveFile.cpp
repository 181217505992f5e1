#include "HiveFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "osal/TrustedPath.h"
#include "osal/WaitLimit.h"

namespace qb::registry {

namespace {

// The hives name the libraries that get loaded.
using qb::osal::untrustedBecause;

constexpr std::array<const char*, size_t(HiveId::Count)> kFileNames
    = { "classes.hive", "user.hive", "machine.hive" };
static_assert(kFileNames.size() == size_t(HiveId::Count));

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// HOME when it is an absolute path, else the user's entry in the password database; never
// a shared folder such as /tmp. Empty when neither is known.
std::string homeDir()
{
    const std::string home = envOr("HOME", "");
    if (!home.empty() && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Empty when the user's folder cannot be known.
std::string hiveDir(HiveId hive)
{
    const std::string moved = envOr("QB318_REGISTRY_DIR", "");
    if (!moved.empty())
        return moved;
    if (hive == HiveId::Machine)
        return "/etc/qb318";
    std::string config = envOr("XDG_CONFIG_HOME", "");
    if (config.empty() || config[0] != '/') {
        const std::string home = homeDir();
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    return config + "/qb318";
}

LSTATUS fromErrno(int err, LSTATUS otherwise)
{
    return (err == EACCES || err == EPERM || err == EROFS) ? ERROR_ACCESS_DENIED : otherwise;
}

std::string describe(const std::string& path, const char* what, int err)
{
    return path + ": " + what + ": " + std::strerror(err);
}

// Creates dir and its missing parents.
bool makeDirs(const std::string& dir, mode_t mode)
{
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// An open folder descriptor, closed at scope end.
class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    {
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Worth one line on stderr per distinct message even with traces off: a hive that is refused
// or corrupt stops everything that depends on it until someone puts it right.
void reportOnce(const std::string& message)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(message).second)
        std::fprintf(stderr, "qb318 registry: %s\n", message.c_str());
}

// Opens the hive folder and checks it. ENOENT is left to the caller (errno kept).
LSTATUS openFolder(const std::string& dir, Fd& out, std::string& detail)
{
    if (dir.empty()) {
        detail = "no folder for the hive (HOME unset and no password entry)";
        errno = EINVAL;
        return ERROR_CANTOPEN;
    }
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        detail = describe(dir, "cannot open folder", err);
        errno = err;
        return fromErrno(err, ERROR_CANTOPEN);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        detail = describe(dir, "cannot inspect folder", errno);
        return ERROR_CANTOPEN;
    }
    if (const char* why = untrustedBecause(st)) {
        detail = dir + ": folder refused: " + why;
        reportOnce(detail);
        errno = EPERM;
        return ERROR_ACCESS_DENIED;
    }
    out.reset(fd.release());
    return ERROR_SUCCESS;
}

// Opens a file of the hive folder without following a link and without blocking on a
// FIFO; it must be a regular file of a trusted owner.
int openEntry(int dirFd, const std::string& name, int flags, mode_t mode, std::string& why)
{
    const int fd = ::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const int err = errno;
        why = err == ELOOP ? "is a symbolic link" : std::strerror(err);
        errno = err;
        return -1;
    }
    struct stat st;
    const char* bad = nullptr;
    if (::fstat(fd, &st) != 0)
        bad = "cannot be inspected";
    else if (!S_ISREG(st.st_mode))
        bad = "is not a regular file";
    else
        bad = untrustedBecause(st);
    if (bad) {
        why = bad;
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    // Blocking reads and writes from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void reportCorrupt(const std::string& message)
{
    reportOnce(message + " (file left unchanged)");
}

LSTATUS loadFrom(int dirFd, const std::string& dir, const std::string& name, Key& root, std::string& detail)
{
    const std::string path = dir + "/" + name;
    std::string why;
    const int fd = openEntry(dirFd, name, O_RDONLY, 0, why);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return ERROR_SUCCESS;
        detail = path + ": refused: " + why;
        if (err == EPERM || err == ELOOP)
            reportOnce(detail);
        return err == EPERM || err == ELOOP ? ERROR_ACCESS_DENIED : fromErrno(err, ERROR_CANTREAD);
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            detail = describe(path, "cannot read", errno);
            ::close(fd);
            return ERROR_CANTREAD;
        }
        if (n == 0)
            break;
        data.append(buffer, size_t(n));
        if (data.size() > kMaxFileSize)
            break;
    }
    ::close(fd);
    const ParseResult parsed = parseHive(data, root);
    if (!parsed.ok) {
        root = Key {};
        detail = path + ": line " + std::to_string(parsed.line) + ": " + parsed.message;
        reportCorrupt(detail);
        return ERROR_REGISTRY_CORRUPT;
    }
    return ERROR_SUCCESS;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string tempPrefix(const std::string& name)
{
    return name + ".tmp-";
}

// A name for a new file that takes the place of name, unique to this writer.
std::string tempName(const std::string& name)
{
    static thread_local std::mt19937_64 rng { std::random_device {}() };
    return tempPrefix(name) + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000007);
}

LSTATUS storeTo(int dirFd, const std::string& dir, const std::string& name, mode_t mode,
    const std::string& data, std::string& detail)
{
    const std::string temp = tempName(name);
    const int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        detail = describe(dir + "/" + temp, "cannot create", errno);
        return fromErrno(errno, ERROR_CANTWRITE);
    }
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        detail = describe(dir + "/" + name, "cannot write", ok ? errno : err);
        // A folder that lets no name go keeps it: whoever reads the detail learns of it.
        if (::unlinkat(dirFd, temp.c_str(), 0) != 0 && errno != ENOENT)
            detail += "; " + dir + "/" + temp + " is left, which could not be removed";
        return ERROR_CANTWRITE;
    }
    // The rename itself lasts only once the folder is on disk.
    if (::fsync(dirFd) != 0) {
        detail = describe(dir, "cannot sync folder", errno);
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

// Writers hold the hive's lock while their temporary file exists: one found under the lock was
// left by a writer that was killed. A new lock file bears a temporary name only until it takes the
// place of one that others may open (replaceOpenLock), which makes it again if it went meanwhile.
void removeOrphans(int dirFd, const std::string& name)
{
    const int copy = ::dup(dirFd);
    if (copy < 0)
        return;
    DIR* folder = ::fdopendir(copy);
    if (!folder) {
        ::close(copy);
        return;
    }
    ::rewinddir(folder);
    std::vector<std::string> orphans;
    while (const dirent* entry = ::readdir(folder)) {
        for (const std::string& prefix : { tempPrefix(name), tempPrefix(name + ".lock") })
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                orphans.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    for (const std::string& orphan : orphans)
        ::unlinkat(dirFd, orphan.c_str(), 0);
}

// A lock file is its owner's alone: flock needs no more than a descriptor opened to read, so
// whoever else may open it may keep its owner from writing the hive.
constexpr mode_t kLockMode = 0600;

// How long a writer waits for a hive's lock. Its holder keeps it for one read and write of the
// hive, a fraction of a second: a lock held longer is held by a process that is stuck, or that
// keeps the store from being written.
constexpr int kLockWaitSeconds = 30;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool openToOthers(const struct stat& st)
{
    return (st.st_mode & 077) != 0;
}

// Locks the open lock file by the deadline; false with errno EWOULDBLOCK when another process
// holds it until then.
bool lockBefore(int fd, std::chrono::steady_clock::time_point deadline)
{
    // flock waits without a deadline: it is tried again at growing intervals instead.
    std::chrono::steady_clock::duration pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min(pause, deadline - now));
        pause = std::min<std::chrono::steady_clock::duration>(pause * 2, std::chrono::milliseconds(20));
    }
}

// How long lock waits may last, and what a wait that reached it says.
struct LockWait {
    int seconds;
    std::chrono::steady_clock::time_point deadline;

    LSTATUS timedOut(const std::string& path, std::string& detail) const
    {
        detail = path + ": waited " + std::to_string(seconds)
            + " s for this lock, which another process holds (QB318_LOCK_TIMEOUT sets how long)";
        return ERROR_TIMEOUT;
    }
};

LSTATUS replaceOpenLock(int dirFd, const std::string& dir, const std::string& name, int file,
    const struct stat& opened, const LockWait& wait, bool& replaced, std::string& detail);

// Takes the lock of the file that bears name in the folder (made, private, when there is none),
// waiting until wait.deadline. The lock taken is the one of the file that bears the name then:
// one that lost its name meanwhile (replaced, or removed with an emptied hive) is let go, and the
// name's is taken. A file that others may open is never waited for: earlier versions made the
// machine hive's lock file readable by everyone, and a descriptor opened then lasts as long as
// its process and may hold the lock for as long. With replaceOpen, such a file is replaced by a
// private one first (the old descriptors then lock nothing); else it is refused, named.
LSTATUS lockNamed(int dirFd, const std::string& dir, const std::string& name, const LockWait& wait,
    bool replaceOpen, Fd& lock, std::string& detail)
{
    const std::string path = dir + "/" + name;
    for (;;) {
        std::string why;
        Fd file(openEntry(dirFd, name, O_RDWR | O_CREAT, kLockMode, why));
        if (file.get() < 0) {
            const int err = errno;
            detail = path + ": cannot lock: " + why;
            return err == EPERM || err == ELOOP ? ERROR_ACCESS_DENIED : fromErrno(err, ERROR_CANTOPEN);
        }
        struct stat opened { };
        if (::fstat(file.get(), &opened) != 0) {
            detail = describe(path, "cannot lock", errno);
            return ERROR_CANTOPEN;
        }
        if (openToOthers(opened)) {
            if (!replaceOpen) {
                char mode[8];
                std::snprintf(mode, sizeof mode, "%03o", unsigned(opened.st_mode & 0777));
                detail = path + ": cannot lock: others may open this lock file (mode " + mode
                    + "), so another user could hold it: remove it";
                return ERROR_ACCESS_DENIED;
            }
            bool replaced = false;
            if (const LSTATUS status
                = replaceOpenLock(dirFd, dir, name, file.get(), opened, wait, replaced, detail);
                status != ERROR_SUCCESS)
                return status;
            // Another writer replaced it first: a new look, as after a lock of a file that lost its
            // name. What this one does itself is no wait.
            if (!replaced && std::chrono::steady_clock::now() >= wait.deadline)
                return wait.timedOut(path, detail);
            continue;
        }
        if (!lockBefore(file.get(), wait.deadline)) {
            const int err = errno;
            if (err == EWOULDBLOCK)
                return wait.timedOut(path, detail);
            detail = describe(path, "cannot lock", err);
            return fromErrno(err, ERROR_CANTOPEN);
        }
        struct stat named { };
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, opened)) {
            if (std::chrono::steady_clock::now() >= wait.deadline)
                return wait.timedOut(path, detail);
            continue;
        }
        lock.reset(file.release());
        return ERROR_SUCCESS;
    }
}

// Whoever replaces or removes a lock file by its name without holding its lock holds this lock, so
// that of two writers that saw the same file open to others only one replaces it, and neither
// replaces the private file that took its place, whose lock another writer may hold by then.
// It is held for an instant and then removed, by its holder only.
std::string guardName(const std::string& lockName)
{
    return lockName + ".guard";
}

// The guard of a lock file, taken (made when missing) and removed when it goes out of scope.
class Guard {
public:
    Guard(int dirFd, std::string name)
        : dirFd_(dirFd)
        , name_(std::move(name))
    {
    }
    ~Guard()
    {
        // Removed while held: a writer that took the lock of this file meanwhile finds that it no
        // longer bears the name, and makes the next.
        if (lock_.get() >= 0)
            ::unlinkat(dirFd_, name_.c_str(), 0);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    LSTATUS take(const std::string& dir, const LockWait& wait, std::string& detail)
    {
        return lockNamed(dirFd_, dir, name_, wait, false, lock_, detail);
    }

private:
    const int dirFd_;
    const std::string name_;
    Fd lock_;
};

// Puts a new private lock file in the place of the open one (opened), when that still bears the
// name (replaced set). The open file's lock is not waited for: whoever may open it may hold it.
// ERROR_SUCCESS when the name bears another file now, too; the caller opens the name again.
LSTATUS replaceOpenLock(int dirFd, const std::string& dir, const std::string& name, int file,
    const struct stat& opened, const LockWait& wait, bool& replaced, std::string& detail)
{
    Guard guard(dirFd, guardName(name));
    if (const LSTATUS status = guard.take(dir, wait, detail); status != ERROR_SUCCESS)
        return status;
    struct stat named { };
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, opened))
        return ERROR_SUCCESS;
    // Taken when nobody holds it, so that a writer of the last version, which waits for this file's
    // lock and then looks whether the file still bears the name, finds that it does not. One that
    // holds it now (for the instant between its look and its own replacement of the file), or a
    // writer of a still earlier version, which does not look, may write alongside the new file's
    // holder: the lock is not waited for all the same, since whoever may open the file may hold it
    // for ever.
    ::flock(file, LOCK_EX | LOCK_NB);
    const std::string temp = tempName(name);
    const int made
        = ::openat(dirFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockMode);
    int err = made < 0 ? errno : 0;
    if (made >= 0) {
        ::close(made);
        if (::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0) {
            replaced = true;
            return ERROR_SUCCESS;
        }
        err = errno;
        // Removed meanwhile, as a killed writer's leftover: made again.
        if (err == ENOENT)
            return ERROR_SUCCESS;
    }
    detail = dir + "/" + name
        + ": cannot lock: others may open this lock file, so another user could hold it, "
        + "and no private one can take its place (" + std::strerror(err) + "): remove it";
    if (made >= 0 && ::unlinkat(dirFd, temp.c_str(), 0) != 0 && errno != ENOENT)
        detail += "; " + dir + "/" + temp + " is left, which could not be removed";
    return fromErrno(err, ERROR_CANTWRITE);
}

// Lock waits starting now last at most QB318_LOCK_TIMEOUT seconds (kLockWaitSeconds by default).
LockWait lockWaitFromNow()
{
    const int seconds = qb::osal::waitLimitSeconds("QB318_LOCK_TIMEOUT", kLockWaitSeconds);
    return { seconds, std::chrono::steady_clock::now() + std::chrono::seconds(seconds) };
}

// The user's hives are private; the machine hive is readable by everyone (readers take no lock).
mode_t fileModeOf(HiveId hive)
{
    return hive == HiveId::Machine ? 0644 : 0600;
}

size_t depthOf(const Key& key)
{
    size_t depth = 0;
    for (const auto& [name, child] : key.children)
        depth = std::max(depth, 1 + depthOf(*child));
    return depth;
}

} // namespace

std::string hivePath(HiveId hive)
{
    const std::string dir = hiveDir(hive);
    return dir.empty() ? std::string() : dir + "/" + kFileNames[size_t(hive)];
}

LSTATUS readHive(HiveId hive, Key& root, std::string& detail)
{
    const std::string dir = hiveDir(hive);
    Fd folder;
    if (const LSTATUS status = openFolder(dir, folder, detail); status != ERROR_SUCCESS) {
        if (errno != ENOENT)
            return status == ERROR_CANTOPEN ? ERROR_CANTREAD : status;
        detail.clear(); // no folder yet: an empty hive
        return ERROR_SUCCESS;
    }
    return loadFrom(folder.get(), dir, kFileNames[size_t(hive)], root, detail);
}

namespace {

// Opens the hive's folder (made first when make is set), takes the hive's lock, removes what a
// killed writer left and loads the hive; then runs body under the lock with the folder and
// the hive's file name.
LSTATUS underLock(HiveId hive, bool make,
    const std::function<LSTATUS(int folder, const std::string& name, Key& root)>& body, std::string& detail)
{
    const std::string dir = hiveDir(hive);
    const std::string name = kFileNames[size_t(hive)];
    if (make && !dir.empty() && !makeDirs(dir, hive == HiveId::Machine ? 0755 : 0700)) {
        detail = describe(dir, "cannot create folder", errno);
        return fromErrno(errno, ERROR_CANTWRITE);
    }
    Fd folder;
    if (const LSTATUS status = openFolder(dir, folder, detail); status != ERROR_SUCCESS)
        return status;
    Fd lock;
    if (const LSTATUS status
        = lockNamed(folder.get(), dir, name + ".lock", lockWaitFromNow(), true, lock, detail);
        status != ERROR_SUCCESS)
        return status;
    removeOrphans(folder.get(), name);
    Key root;
    if (const LSTATUS status = loadFrom(folder.get(), dir, name, root, detail); status != ERROR_SUCCESS)
        return status;
    return body(folder.get(), name, root);
}

} // namespace

LSTATUS modifyHive(
    HiveId hive, const std::function<LSTATUS(Key& root, bool& changed)>& change, std::string& detail)
{
    const std::string dir = hiveDir(hive);
    return underLock(
        hive, true,
        [&](int folder, const std::string& name, Key& root) {
            bool changed = false;
            const LSTATUS status = change(root, changed);
            if (status != ERROR_SUCCESS || !changed)
                return status;
            // What the reader would refuse is never written: the hive would be lost to every call.
            if (depthOf(root) > kMaxDepth) {
                detail = dir + "/" + name + ": keys would nest deeper than " + std::to_string(kMaxDepth);
                return LSTATUS(ERROR_INVALID_PARAMETER);
            }
            const std::string data = serializeHive(root);
            if (data.size() > kMaxFileSize) {
                detail = dir + "/" + name + ": the hive would exceed " + std::to_string(kMaxFileSize >> 20)
                    + " MiB";
                return LSTATUS(ERROR_CANTWRITE);
            }
            const LSTATUS stored = storeTo(folder, dir, name, fileModeOf(hive), data, detail);
            // The caller may have only a result code to show (a registration's HRESULT): the
            // reason ("File too large", "No space left on device") is said here.
            if (stored != ERROR_SUCCESS)
                reportOnce(detail + " (the hive left unchanged)");
            return stored;
        },
        detail);
}

LSTATUS deleteEmptyHive(HiveId hive, std::string& detail)
{
    const std::string dir = hiveDir(hive);
    struct stat st;
    if (!dir.empty() && ::lstat(dir.c_str(), &st) != 0 && errno == ENOENT)
        return ERROR_SUCCESS;
    // Under the lock, so that no writer changes the hive between the look and the removal.
    const LSTATUS status = underLock(
        hive, false,
        [&](int folder, const std::string& name, Key& root) {
            if (!root.children.empty() || !root.values.empty())
                return LSTATUS(ERROR_SUCCESS);
            // A guard left by a writer that was killed holding it goes too, by whoever holds it.
            const std::string guard = guardName(name + ".lock");
            struct stat st;
            if (::fstatat(folder, guard.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                Guard left(folder, guard);
                if (const LSTATUS taken = left.take(dir, lockWaitFromNow(), detail); taken != ERROR_SUCCESS)
                    return taken;
            }
            for (const std::string& file : { name, name + ".lock" }) {
                if (::unlinkat(folder, file.c_str(), 0) != 0 && errno != ENOENT) {
                    detail = describe(dir + "/" + file, "cannot remove", errno);
                    return fromErrno(errno, ERROR_CANTWRITE);
                }
            }
            return LSTATUS(ERROR_SUCCESS);
        },
        detail);
    // The folder goes too when nothing else is in it (the three hives may share one).
    if (status == ERROR_SUCCESS && !dir.empty())
        ::rmdir(dir.c_str());
    return status;
}

} // namespace qb::registry
