/*
 * Finds, creates and checks the folder that holds the named kernel objects, and records why one
 * was refused. openObjectFolder() takes the path from objectFolderPath() and inspects the opened
 * descriptor, not the path, so the folder it checked is the one its caller gets. Refusals pass
 * through reportRefusal(), which keeps the latest text once for the thread and once for the
 * process.
 */
#include "osal/ObjectFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::osal {

std::string objectFolderPath()
{
    // A relative value yields an empty path, which openObjectFolder() refuses, rather than falling
    // through to the next choice.
    const char* own = std::getenv("QB318_KOBJ_DIR");
    if (own && *own)
        return *own == '/' ? std::string(own) : std::string();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Unlike the variable above, a relative value here is skipped and the /dev/shm path is used.
    if (runtime && *runtime == '/')
        return std::string(runtime) + "/qb318-kobj";
    return "/dev/shm/qb318-kobj-" + std::to_string(geteuid());
}

namespace {

std::mutex g_refusalLock;
std::string g_lastRefusal;
std::set<std::string> g_told;
thread_local std::string t_latest;

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

} // namespace

void reportRefusal(const std::string& text)
{
    t_latest = text;
    std::lock_guard<std::mutex> guard(g_refusalLock);
    g_lastRefusal = text;
    // insert() reports true only for a text not seen before, so a repeated refusal is printed once
    // per process.
    if (g_told.insert(text).second)
        std::fprintf(stderr, "qb318: %s\n", text.c_str());
}

std::string lastRefusal()
{
    std::lock_guard<std::mutex> guard(g_refusalLock);
    return g_lastRefusal;
}

std::string takeThreadRefusal()
{
    // Leaves the thread's text empty, so a second call does not return the same refusal again.
    return std::exchange(t_latest, {});
}

int openObjectFolder()
{
    const std::string path = objectFolderPath();
    if (path.empty()) {
        reportRefusal("the kernel-object folder QB318_KOBJ_DIR is not an absolute path");
        return -1;
    }
    const std::string folder = "the kernel-object folder " + path;
    // An existing entry of whatever type passes here; the open and the checks on its descriptor
    // judge it.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        reportRefusal(folder + " cannot be created: " + std::strerror(errno));
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // O_DIRECTORY meets a link before O_NOFOLLOW does.
        struct stat link { };
        const bool isLink = error == ELOOP || (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
        if (isLink)
            reportRefusal(folder + " is a symbolic link; it must be a folder of its own");
        else if (error == ENOTDIR)
            reportRefusal(folder + " is not a folder");
        else
            reportRefusal(folder + " cannot be opened: " + std::strerror(error));
        return -1;
    }
    struct stat st;
    // Anyone else who can write here could plant or swap the objects another program of
    // this user relies on.
    std::string why;
    // Mode 0750 leaves 050 under the mask 077 and is refused; 0700 leaves 0 and passes.
    if (fstat(fd, &st) != 0)
        why = " cannot be inspected: " + std::string(std::strerror(errno));
    else if (!S_ISDIR(st.st_mode))
        why = " is not a folder";
    else if (st.st_uid != geteuid())
        why = " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    else if ((st.st_mode & 077) != 0)
        why = " is open to other users (mode " + modeText(st.st_mode)
            + "); only its owner may have access (mode 0700)";
    if (!why.empty()) {
        close(fd);
        reportRefusal(folder + why);
        return -1;
    }
    return fd;
}

} // namespace qb::osal
