#include "KernelObject.h"

#include "PosixSupport.h"

#include "osal/ObjectFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb::osal::detail {

namespace {

constexpr std::uint32_t kMagic = 0x4A424F4B; // "KOBJ"
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxFileName = 200;
constexpr int kAttachAttempts = 16;

} // namespace

// One mapping per file and process: a robust mutex must sit at one address in a process,
// or the thread's robust list and the unlock path disagree about where it lives.
struct Mapping {
    SharedObject* address = nullptr;
    int handles = 0;
    std::pair<dev_t, ino_t> key;
};

namespace {

// tgkill with signal 0 tells whether the owner thread is one of ours.
bool ownedInThisProcess(SharedObject& object)
{
    if (object.kind != static_cast<std::uint32_t>(KobjKind::Mutex))
        return false;
    const pid_t owner = robustOwner(&object.mutex.lock);
    return owner != 0 && syscall(SYS_tgkill, getpid(), owner, 0) == 0;
}

std::mutex g_mappingsLock;
std::map<std::pair<dev_t, ino_t>, Mapping*> g_mappings;

Mapping* acquireMapping(int fd, const struct stat& st)
{
    const std::pair<dev_t, ino_t> key(st.st_dev, st.st_ino);
    std::lock_guard<std::mutex> guard(g_mappingsLock);
    auto it = g_mappings.find(key);
    if (it != g_mappings.end()) {
        ++it->second->handles;
        return it->second;
    }
    void* address = mmap(nullptr, sizeof(SharedObject), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED)
        return nullptr;
    Mapping* mapping = new (std::nothrow) Mapping;
    if (!mapping) {
        munmap(address, sizeof(SharedObject));
        errno = ENOMEM;
        return nullptr;
    }
    mapping->address = static_cast<SharedObject*>(address);
    mapping->handles = 1;
    mapping->key = key;
    g_mappings.emplace(key, mapping);
    return mapping;
}

void releaseMapping(Mapping* mapping)
{
    std::lock_guard<std::mutex> guard(g_mappingsLock);
    if (--mapping->handles > 0)
        return;
    // A mutex still owned by one of our threads keeps its memory and its place: the
    // kernel walks the thread's robust list when the thread ends, and a new handle must
    // find the mutex at the same address. The mapping also keeps the inode, so its
    // number cannot come back as another file meanwhile.
    if (ownedInThisProcess(*mapping->address))
        return;
    g_mappings.erase(mapping->key);
    munmap(mapping->address, sizeof(SharedObject));
    delete mapping;
}

bool samePathAndFile(int dirFd, const std::string& file, const struct stat& st)
{
    struct stat now;
    return fstatat(dirFd, file.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev
        && now.st_ino == st.st_ino;
}

// A named object refused or not made: its path and why, for the program to show.
void refuse(const std::string& file, const std::string& why)
{
    reportRefusal("the kernel object " + objectFolderPath() + "/" + file + why);
}

// As refuse, with the system's words for errno.
void failed(const std::string& file, const char* step)
{
    refuse(file, std::string(" ") + step + ": " + std::strerror(errno));
}

int lockFile(int fd, int operation)
{
    int rc;
    do
        rc = flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

std::string objectFileName(const char* name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string file;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == '_';
        if (plain) {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
        if (file.size() > kMaxFileName)
            return {};
    }
    // The suffix keeps "." and ".." from naming a folder.
    return file + ".kobj";
}

bool KernelObject::attach(const char* name, KobjKind kind, bool mayCreate, InitFn init, void* context)
{
    detach();
    if (!name || !*name) {
        if (!mayCreate)
            return false;
        SharedObject* object = new (std::nothrow) SharedObject;
        if (!object)
            return false;
        std::memset(static_cast<void*>(object), 0, sizeof(SharedObject));
        init(*object, false, context);
        object->kind = static_cast<std::uint32_t>(kind);
        object_ = object;
        return true;
    }
    const std::string file = objectFileName(name);
    if (file.empty())
        return false;
    dirFd_ = qb::osal::openObjectFolder();
    if (dirFd_ < 0)
        return false;
    if (attachNamed(file, kind, mayCreate, init, context))
        return true;
    close(dirFd_);
    dirFd_ = -1;
    return false;
}

bool KernelObject::attachNamed(
    const std::string& file, KobjKind kind, bool mayCreate, InitFn init, void* context)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (mayCreate ? O_CREAT : 0);
    for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
        const int fd = openat(dirFd_, file.c_str(), flags, 0600);
        if (fd < 0) {
            if (errno == ELOOP)
                refuse(file, " is a symbolic link; objects are plain files of their owner");
            else if (mayCreate || errno != ENOENT) // none there is no failure of an open
                failed(file, "cannot be opened");
            return false;
        }
        struct stat st { };
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            const bool regular = S_ISREG(st.st_mode);
            const uid_t owner = st.st_uid;
            close(fd);
            refuse(file,
                regular ? " belongs to another user (uid " + std::to_string(owner) + ")"
                        : std::string(" is not a plain file"));
            return false;
        }
        const bool alone = lockFile(fd, LOCK_EX | LOCK_NB) == 0;
        if (!alone && lockFile(fd, LOCK_SH) != 0) {
            failed(file, "cannot be locked");
            close(fd);
            return false;
        }
        // The last handle of the previous object may have removed the file meanwhile; a
        // handle on an unlinked file would be an object nobody else can reach.
        if (!samePathAndFile(dirFd_, file, st)) {
            close(fd);
            continue;
        }
        if (alone) {
            if (!mayCreate) { // no handle anywhere: the object does not exist
                unlinkat(dirFd_, file.c_str(), 0);
                close(fd);
                return false;
            }
            // Nobody else holds the object: whatever the file holds is stale. Its size is a write
            // that a file-size limit or a full disk refuses: nothing half-made stays behind.
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(SharedObject)) != 0) {
                failed(file, "cannot be made");
                unlinkat(dirFd_, file.c_str(), 0);
                close(fd);
                return false;
            }
        } else {
            struct stat sized;
            if (fstat(fd, &sized) != 0 || sized.st_size < static_cast<off_t>(sizeof(SharedObject))) {
                close(fd); // its creator died before finishing; retry, maybe alone then
                continue;
            }
        }
        Mapping* mapping = acquireMapping(fd, st);
        if (!mapping) {
            failed(file, "cannot be mapped");
            if (alone)
                unlinkat(dirFd_, file.c_str(), 0);
            close(fd);
            return false;
        }
        SharedObject* object = mapping->address;
        if (alone) {
            std::memset(static_cast<void*>(object), 0, sizeof(SharedObject));
            init(*object, true, context);
            object->kind = static_cast<std::uint32_t>(kind);
            object->version = kVersion;
            object->magic = kMagic;
            if (lockFile(fd, LOCK_SH) != 0) {
                failed(file, "cannot be locked");
                releaseMapping(mapping);
                close(fd);
                return false;
            }
        } else if (object->magic != kMagic) {
            releaseMapping(mapping); // creator died half-way; retry
            close(fd);
            continue;
        } else if (object->version != kVersion || object->kind != static_cast<std::uint32_t>(kind)) {
            refuse(file, " is an object of another kind or version");
            releaseMapping(mapping);
            close(fd);
            return false;
        }
        fd_ = fd;
        mapping_ = mapping;
        object_ = object;
        file_ = file;
        return true;
    }
    return false;
}

void KernelObject::detach()
{
    if (!object_)
        return;
    if (fd_ < 0) {
        // As with a mapping: memory on an owning thread's robust list must stay.
        if (!ownedInThisProcess(*object_)) {
            if (object_->kind == static_cast<std::uint32_t>(KobjKind::Event))
                pthread_mutex_destroy(&object_->event.lock);
            else
                pthread_mutex_destroy(&object_->mutex.lock);
            delete object_;
        }
        object_ = nullptr;
        return;
    }
    releaseMapping(mapping_);
    struct stat st;
    // Taking the lock exclusively succeeds only for the last handle anywhere.
    if (fstat(fd_, &st) == 0 && lockFile(fd_, LOCK_EX | LOCK_NB) == 0 && samePathAndFile(dirFd_, file_, st))
        unlinkat(dirFd_, file_.c_str(), 0);
    close(fd_);
    close(dirFd_);
    fd_ = -1;
    dirFd_ = -1;
    mapping_ = nullptr;
    object_ = nullptr;
    file_.clear();
}

} // namespace qb::osal::detail
