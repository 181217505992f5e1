#include "HiveFile.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/Trace.h"

namespace qb::registry {

namespace {

constexpr std::array<const char*, size_t(HiveId::Count)> kFileNames
    = { "classes.hive", "user.hive", "machine.hive" };
static_assert(kFileNames.size() == size_t(HiveId::Count));

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string hiveDir(HiveId hive)
{
    const std::string moved = envOr("QB318_REGISTRY_DIR", "");
    if (!moved.empty())
        return moved;
    if (hive == HiveId::Machine)
        return "/etc/qb318";
    std::string config = envOr("XDG_CONFIG_HOME", "");
    if (config.empty() || config[0] != '/')
        config = envOr("HOME", "/tmp") + "/.config";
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

// A corrupt hive is worth one line on stderr per file even with traces off: everything
// that depends on it stops working until someone repairs or removes the file.
void reportCorrupt(const std::string& message)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(message).second)
        std::fprintf(stderr, "qb318 registry: %s (file left unchanged)\n", message.c_str());
}

LSTATUS loadFrom(const std::string& path, Key& root, std::string& detail)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ERROR_SUCCESS;
        detail = describe(path, "cannot open", errno);
        return fromErrno(errno, ERROR_CANTREAD);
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

LSTATUS storeTo(const std::string& path, mode_t mode, const std::string& data, std::string& detail)
{
    static thread_local std::mt19937_64 rng { std::random_device {}() };
    const std::string temp
        = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000007);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        detail = describe(temp, "cannot create", errno);
        return fromErrno(errno, ERROR_CANTWRITE);
    }
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        detail = describe(path, "cannot write", ok ? errno : err);
        ::unlink(temp.c_str());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

class FileLock {
public:
    explicit FileLock(const std::string& path, mode_t mode)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode))
    {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    ::close(fd_);
                    fd_ = -1;
                    break;
                }
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_;
};

} // namespace

std::string hivePath(HiveId hive)
{
    return hiveDir(hive) + "/" + kFileNames[size_t(hive)];
}

LSTATUS readHive(HiveId hive, Key& root, std::string& detail)
{
    return loadFrom(hivePath(hive), root, detail);
}

LSTATUS modifyHive(
    HiveId hive, const std::function<LSTATUS(Key& root, bool& changed)>& change, std::string& detail)
{
    const std::string dir = hiveDir(hive);
    const std::string path = hivePath(hive);
    // The user's hives are private; the machine hive is readable by everyone.
    const mode_t fileMode = hive == HiveId::Machine ? 0644 : 0600;
    if (!makeDirs(dir, hive == HiveId::Machine ? 0755 : 0700)) {
        detail = describe(dir, "cannot create folder", errno);
        return fromErrno(errno, ERROR_CANTWRITE);
    }
    FileLock lock(path + ".lock", fileMode);
    if (!lock.locked()) {
        detail = describe(path + ".lock", "cannot lock", errno);
        return fromErrno(errno, ERROR_CANTOPEN);
    }
    Key root;
    if (const LSTATUS status = loadFrom(path, root, detail); status != ERROR_SUCCESS)
        return status;
    bool changed = false;
    const LSTATUS status = change(root, changed);
    if (status != ERROR_SUCCESS || !changed)
        return status;
    const LSTATUS stored = storeTo(path, fileMode, serializeHive(root), detail);
    if (stored != ERROR_SUCCESS)
        text::trace("registry: %s", detail.c_str());
    return stored;
}

} // namespace qb::registry
