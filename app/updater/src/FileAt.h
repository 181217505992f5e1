// Files and folders below a folder descriptor, reached without following a link at any level,
// for the writes, copies and removals of packages that come from the network.
#pragma once

#include "UniqueFd.h"

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb::updater::detail {

enum class FolderResult { Opened, ThroughLink, Failed };

// Opens the folder below root named by parts, creating missing levels when create is set. A
// level that is a link gives ThroughLink: whatever is below it lies elsewhere.
inline FolderResult openFolderAt(int root, const std::vector<std::string>& parts, bool create, UniqueFd& out)
{
    UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0)
        return FolderResult::Failed;
    for (const std::string& part : parts) {
        if (create && ::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            return FolderResult::Failed;
        const int next
            = ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st { };
            if (::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return FolderResult::ThroughLink;
            return FolderResult::Failed;
        }
        current.reset(next);
    }
    out.reset(current.release());
    return FolderResult::Opened;
}

enum class Removal { Removed, Missing, NotAFolder, Failed };

// Removes the folder name below parent with everything in it, never following a link: the
// folder is opened without following one, so a link or anything else in its place is left
// alone (NotAFolder), and below it each link is removed as a link. Folders deeper than maxDepth
// stay (Failed), as does whatever could not be removed.
inline Removal removeFolderAt(int parent, const char* name, int maxDepth = 256)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT                   ? Removal::Missing
            : errno == ELOOP || errno == ENOTDIR ? Removal::NotAFolder
                                                 : Removal::Failed;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return Removal::Failed;
    }
    bool emptied = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view leaf = entry->d_name;
        if (leaf == "." || leaf == "..")
            continue;
        // Whatever is not a folder goes by its name, a link too, whatever it leads to.
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR || maxDepth == 0
            || removeFolderAt(::dirfd(listing), entry->d_name, maxDepth - 1) != Removal::Removed)
            emptied = false;
    }
    ::closedir(listing);
    // A link put in the folder's place meanwhile stays: only a folder is removed here.
    if (!emptied || ::unlinkat(parent, name, AT_REMOVEDIR) != 0)
        return Removal::Failed;
    return Removal::Removed;
}

// Writes all of data; false on any error but an interruption.
inline bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace qb::updater::detail
