#include "uninstall/Walk.h"

#include <cerrno>
#include <fcntl.h>

#include "uninstall/Describe.h"

namespace qb::uninstall {

std::string joined(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

Walk walk(const Fd& prefix, const std::vector<std::string>& parts, size_t count)
{
    Walk result;
    Fd current(::fcntl(prefix.fd(), F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count; ++i) {
        const int fd
            = ::openat(current.fd(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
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

} // namespace qb::uninstall
