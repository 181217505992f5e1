/*
 * Holds the append-only attribute on a folder while the object lives. The constructor opens the
 * folder and adds the flag to those already set; the destructor clears that one flag through the
 * same descriptor, if setting it had worked.
 */
#include "testsupport/AppendOnlyFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qb::test {

AppendOnlyFolder::AppendOnlyFolder(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    int flags = 0;
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0)
        return;
    flags |= FS_APPEND_FL;
    ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
}

AppendOnlyFolder::~AppendOnlyFolder()
{
    int flags = 0;
    if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_APPEND_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace qb::test
