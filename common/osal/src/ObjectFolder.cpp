#include "osal/ObjectFolder.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::osal {

std::string objectFolderPath()
{
    const char* own = std::getenv("QB318_KOBJ_DIR");
    if (own && *own)
        return *own == '/' ? std::string(own) : std::string();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return std::string(runtime) + "/qb318-kobj";
    return "/dev/shm/qb318-kobj-" + std::to_string(geteuid());
}

int openObjectFolder()
{
    const std::string path = objectFolderPath();
    if (path.empty())
        return -1;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // Anyone else who can write here could plant or swap the objects another program of
    // this user relies on.
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace qb::osal
