/*
 * Opens a path for reading only if it is a regular file, judging the open descriptor so that the
 * path cannot change in between. On failure it returns -1 with errno set.
 */
#include "osal/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::osal {

int openRegularFile(const char* path, bool* notRegular)
{
    if (notRegular)
        *notRegular = false;
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking, so that a FIFO cannot hold the open; a regular file reads the same.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        // close() may overwrite errno, so the cause is saved across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (notRegular)
            *notRegular = true;
        errno = EINVAL;
        return -1;
    }
    // Only O_NONBLOCK is cleared; the other status flags stay as they were.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace qb::osal
