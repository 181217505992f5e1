#include "osal/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::osal {

namespace {

constexpr int kMaxLinks = 40; // the system's own limit on links in a row
constexpr int kNameTries = 100;
constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The file a save replaces: path, or the file its links lead to, which a link to nothing names
// as the file to make. A relative link is read from its own folder.
std::string replacedFile(std::string path)
{
    std::vector<char> target(PATH_MAX);
    for (int link = 0; link < kMaxLinks; ++link) {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || std::size_t(n) >= target.size())
            return path;
        std::string next(target.data(), std::size_t(n));
        if (next.front() != '/') {
            const std::size_t slash = path.rfind('/');
            next.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = next;
    }
    return path;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
        : slash == 0                  ? std::string("/")
                                      : path.substr(0, slash);
}

// A short name in folder: the file's own name may be as long as the system allows, and anything
// added to it would not be.
std::string temporaryName(const std::string& folder)
{
    unsigned char random[6] = {};
    if (::getentropy(random, sizeof random) != 0) {
        // Still a name; O_EXCL and the next try settle a clash.
        static std::uint32_t counter = 0;
        std::uint32_t seed = std::uint32_t(::getpid()) * 2654435761u + counter++;
        for (unsigned char& byte : random)
            byte = static_cast<unsigned char>(seed >>= 3);
    }
    std::string name = folder + (folder.ends_with('/') ? ".qb" : "/.qb");
    for (unsigned char byte : random)
        name += kNameLetters[byte % (sizeof kNameLetters - 1)];
    return name;
}

} // namespace

int replaceRefusal(const char* path, bool* notRegular, FileReplacement::Links links)
{
    if (notRegular)
        *notRegular = false;
    if (!path)
        return EINVAL;
    struct stat st { };
    const bool follow = links == FileReplacement::Links::kFollowed;
    if ((follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0)
        return errno == ENOENT ? 0 : errno;
    // The link gives way to the new file; what it names is never opened.
    if (!follow && S_ISLNK(st.st_mode))
        return 0;
    if (!S_ISREG(st.st_mode)) {
        if (notRegular)
            *notRegular = true;
        return EINVAL;
    }
    // As the system would answer an open for writing: the effective ids and capabilities, so
    // that root is refused only what the system refuses root (a read-only mount, an immutable
    // file).
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

FileReplacement::FileReplacement(const char* path, Links links)
    : links_(links)
{
    if (!setTarget(path))
        return;
    // The old file's readers only until its owner and permissions are copied.
    makeTemporary(folderOf(target_), keepsOld_ ? 0600 : 0666);
}

FileReplacement::FileReplacement(InFolder where, Links links)
    : links_(links)
{
    if (!where.folder || !*where.folder) {
        fail(Failure::kNotMade, ENOENT);
        return;
    }
    makeTemporary(where.folder, 0666);
}

bool FileReplacement::setTarget(const char* path)
{
    if (!path || !*path) {
        fail(Failure::kNotMade, ENOENT);
        return false;
    }
    const bool follow = links_ == Links::kFollowed;
    target_ = follow ? replacedFile(path) : std::string(path);
    struct stat old { };
    existed_ = (follow ? ::stat(target_.c_str(), &old) : ::lstat(target_.c_str(), &old)) == 0;
    keepsOld_ = existed_ && S_ISREG(old.st_mode);
    if (const int refusal = replaceRefusal(target_.c_str(), &notRegular_, links_); refusal != 0) {
        fail(Failure::kRefused, refusal);
        return false;
    }
    if (keepsOld_) {
        ownerId_ = old.st_uid;
        groupId_ = old.st_gid;
        mode_ = old.st_mode & 0777;
    }
    return true;
}

void FileReplacement::makeTemporary(const std::string& folder, unsigned mode)
{
    for (int attempt = 0; fd_ < 0 && attempt < kNameTries; ++attempt) {
        temporary_ = temporaryName(folder);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        fail(Failure::kNotMade, error);
    }
}

bool FileReplacement::retarget(const char* path)
{
    if (committed_ || fd_ < 0 || failure_ != Failure::kNone) {
        fail(Failure::kNotWritten, EBADF);
        return false;
    }
    return setTarget(path);
}

FileReplacement::~FileReplacement()
{
    if (!committed_)
        discard();
}

void FileReplacement::fail(Failure failure, int error)
{
    if (failure_ != Failure::kNone)
        return;
    failure_ = failure;
    error_ = error;
}

void FileReplacement::removeTemporary()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (temporary_.empty())
        return;
    if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT)
        leftOver_ = temporary_;
    temporary_.clear();
}

void FileReplacement::discard()
{
    if (committed_)
        return;
    removeTemporary();
}

bool FileReplacement::write(const void* data, std::size_t size)
{
    if (fd_ < 0 || failure_ != Failure::kNone) {
        fail(Failure::kNotWritten, EBADF);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(Failure::kNotWritten, n == 0 ? EIO : errno);
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool FileReplacement::commit()
{
    if (committed_)
        return true;
    if (fd_ < 0 || failure_ != Failure::kNone || target_.empty()) {
        fail(Failure::kNotWritten, target_.empty() ? EINVAL : EBADF);
        removeTemporary();
        return false;
    }
    if (keepsOld_) {
        // Another owner's file stays theirs where the system lets us (root may), else at least
        // its group does (a shared folder); in a group we are not in, it is ours as a new one.
        [[maybe_unused]] const bool owned = (ownerId_ == ::geteuid() && groupId_ == ::getegid())
            || ::fchown(fd_, ownerId_, groupId_) == 0 || ::fchown(fd_, uid_t(-1), groupId_) == 0;
        // After the owner: a change of owner may clear some of the mode.
        if (::fchmod(fd_, mode_t(mode_)) != 0)
            fail(Failure::kNotWritten, errno);
    }
    if (failure_ == Failure::kNone && ::fsync(fd_) != 0)
        fail(Failure::kNotWritten, errno);
    if (::close(fd_) != 0)
        fail(Failure::kNotWritten, errno);
    fd_ = -1;
    if (failure_ == Failure::kNone && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // A name given later may lie on another file system: a copy beside it replaces it.
        if (errno != EXDEV || !moveAcross())
            fail(Failure::kNotWritten, errno);
    }
    if (failure_ != Failure::kNone) {
        removeTemporary();
        return false;
    }
    committed_ = true;
    temporary_.clear();
    // The rename lasts only once the folder is on the disk too; the file is replaced already.
    if (const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool FileReplacement::moveAcross()
{
    // The name is the entry itself now: links were settled when it was given.
    FileReplacement copy(target_.c_str(), Links::kReplaced);
    const int from = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        fail(Failure::kNotWritten, errno);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(Failure::kNotWritten, errno);
        if (n <= 0 || !copy.write(buffer.data(), std::size_t(n)))
            break;
    }
    ::close(from);
    if (failure_ == Failure::kNone && !copy.commit()) {
        failure_ = copy.failure();
        error_ = copy.error();
        notRegular_ = copy.notRegular();
        leftOver_ = copy.leftOver();
    }
    if (failure_ != Failure::kNone)
        return false;
    // Replaced: the first file is of no more use.
    removeTemporary();
    return true;
}

} // namespace qb::osal
