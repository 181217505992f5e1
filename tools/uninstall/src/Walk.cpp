/*
 * Walks folder paths one component at a time, opening each by name relative to the descriptor
 * before it and refusing symbolic links, so that a path cannot lead elsewhere through a link. One
 * walk starts at an open prefix and stops at the first obstacle; the other starts at the root and
 * also collects complaints about the folders it passes. The tree check applies the same entry test
 * to everything below an open folder, appending its findings to the caller's list.
 */
#include "uninstall/Walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "uninstall/Describe.h"

namespace qb::uninstall {

std::string joined(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

// With a count of 0 the result holds a duplicate of the prefix descriptor, so the caller's own
// stays open either way.
Walk walk(const Fd& prefix, const std::vector<std::string>& parts, size_t count)
{
    Walk result;
    Fd current(::fcntl(prefix.fd(), F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count; ++i) {
        const int fd
            = ::openat(current.fd(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Saved first, since the calls that build the message may change errno.
            const int error = errno;
            result.missing = error == ENOENT;
            result.why = obstacle(current.fd(), parts[i], joined(parts, i + 1), error);
            return result;
        }
        current = Fd(fd);
    }
    result.folder = std::move(current);
    return result;
}

PathWalk walkFromRoot(const std::string& path, uid_t owner)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at < path.size();) {
        // The last part has no slash after it: find gives npos, which min cuts to the length.
        // "/usr/./lib/" yields "usr" and "lib", but ".." is kept as a part.
        const size_t end = std::min(path.find('/', at), path.size());
        if (end > at && path.compare(at, end - at, ".") != 0)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    PathWalk result;
    result.reached = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    result.reachedPath.push_back('/');
    size_t count = 0;
    // Each folder is judged before the next is opened, and count stays equal to the parts opened.
    // If only /opt exists of /opt/a/b, the loop ends with count 1 and rest holds "a" and "b".
    for (;; ++count) {
        struct stat st { };
        if (::fstat(result.reached.fd(), &st) != 0)
            result.distrusted.push_back(result.reachedPath + ": " + std::strerror(errno));
        else if (std::string why = distrust(st, result.reachedPath, owner, count < parts.size());
                 !why.empty())
            result.distrusted.push_back(std::move(why));
        if (count == parts.size())
            break;
        // At count 0 the path reached is already "/", and adding another slash would give "//opt".
        const std::string next = (count ? result.reachedPath + "/" : "/") + parts[count];
        const int fd = ::openat(
            result.reached.fd(), parts[count].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            result.missing = error == ENOENT;
            if (!result.missing)
                result.distrusted.push_back(obstacle(result.reached.fd(), parts[count], next, error));
            break;
        }
        result.reached = Fd(fd);
        result.reachedPath = next;
    }
    result.rest.assign(parts.begin() + long(count), parts.end());
    return result;
}

std::string distrustEntry(
    int dir, const std::string& name, const std::string& path, uid_t owner, Remedy files)
{
    struct stat st { };
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // Links are settled before the general check, and folders below get kMend whatever the caller
    // chose for files.
    if (S_ISLNK(st.st_mode))
        return obstacle(dir, name, path, 0) + (files == Remedy::kRemove ? " (remove it)" : "");
    return distrust(st, path, owner, false, S_ISDIR(st.st_mode) ? Remedy::kMend : files);
}

namespace {

void distrustBelow(int folder, const std::string& path, uid_t owner, Remedy files, int depth,
    std::vector<std::string>* distrusted)
{
    // The loader's sub-folders (glibc-hwcaps/x86-64-v3/, tls/, x86_64/) are two deep, the suite's
    // own four: the bound keeps the descriptors open at once few.
    constexpr int kDepth = 8;
    // An O_PATH descriptor cannot be listed, so the folder is opened again for reading.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries) {
        // Only a successful fdopendir takes over the descriptor, which closedir then closes.
        if (listed >= 0)
            ::close(listed);
        distrusted->push_back(path + " cannot be read: " + std::strerror(errno));
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string entryPath = path + "/" + name;
        if (std::string why = distrustEntry(::dirfd(entries), name, entryPath, owner, files); !why.empty())
            distrusted->push_back(std::move(why));
        // A folder already complained about is still entered; a link is not, as its own mode is
        // read.
        struct stat st { };
        if (::fstatat(::dirfd(entries), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const Fd inner(
            ::openat(::dirfd(entries), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.fd() < 0)
            distrusted->push_back(entryPath + " cannot be read: " + std::strerror(errno));
        else if (depth + 1 >= kDepth)
            distrusted->push_back(entryPath + " lies deeper than any folder the suite makes (remove it)");
        else
            distrustBelow(inner.fd(), entryPath, owner, files, depth + 1, distrusted);
    }
    ::closedir(entries);
}

} // namespace

// The starting folder itself is not judged, only what lies below it. It counts as depth 0, so
// folders seven levels down are still listed and those at the eighth are reported unopened.
void distrustTree(
    int folder, const std::string& path, uid_t owner, Remedy files, std::vector<std::string>* distrusted)
{
    distrustBelow(folder, path, owner, files, 0, distrusted);
}

} // namespace qb::uninstall
