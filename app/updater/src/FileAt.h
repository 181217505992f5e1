// Files and folders below a folder descriptor, reached without following a link at any level,
// for the writes and copies of packages that come from the network.
#pragma once

#include "UniqueFd.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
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
