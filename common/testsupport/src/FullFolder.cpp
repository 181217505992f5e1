/*
 * Makes a folder run out of space and reports what a write into it left behind. makeFolderFull()
 * prefers a small tmpfs mounted over the folder and falls back to a limit on file size.
 * FullFolderWrite takes its option from the arguments; begin() records the file and fills the
 * folder, the caller then writes, and end() prints whether the file changed and which entries
 * remain.
 */
#include "testsupport/FullFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::test {

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kFiller = ".filler";

std::string fileBytes(const std::string& path, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = in.good();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The regular files directly in folder, name and bytes.
Files regularFiles(const std::string& folder)
{
    Files files;
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return files;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string path = folder + "/" + entry->d_name;
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        bool exists = false;
        files.emplace_back(entry->d_name, fileBytes(path, exists));
    }
    ::closedir(entries);
    return files;
}

// The mount hides what the folder held, so its regular files are read first and written again on
// the tmpfs. Subfolders and links are not carried over.
bool mountFull(const std::string& folder, long free)
{
    const Files files = regularFiles(folder);
    // The new mount namespace, with propagation made private, keeps the tmpfs from appearing to
    // other processes. Without the rights for this the function fails and the size limit is used.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0)
        return false;
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    const std::string filler = folder + "/" + kFiller;
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        size += n;
    // Only ENOSPC proves that the tmpfs is full. Cutting the filler then gives back the wanted
    // room: with 520192 bytes written and free 8192, it shrinks to 512000.
    const bool full = errno == ENOSPC && ::ftruncate(fd, std::max<off_t>(size - free, 0)) == 0;
    ::close(fd);
    return full;
}

// A write beyond the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
// write fail with EFBIG. The hard limit is lowered too, so an ordinary process cannot raise it
// again.
bool limitFileSize(long bytes)
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    const rlimit limit { rlim_t(bytes), rlim_t(bytes) };
    return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

FullFolder makeFolderFull(const std::string& folder, long free)
{
    if (mountFull(folder, free))
        return FullFolder::kTmpfs;
    // Here free bounds the size of each file written, not the room left in the folder.
    return limitFileSize(free) ? FullFolder::kSizeLimit : FullFolder::kNone;
}

FullFolderWrite::FullFolderWrite(std::vector<std::string>& args)
{
    // The option and its number are removed, so the caller finds its own arguments from index 0.
    if (args.size() >= 2 && args[0] == "--full") {
        free_ = std::atol(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
}

bool FullFolderWrite::begin(const std::string& folder, const std::string& file)
{
    folder_ = folder;
    file_ = file;
    // Must be read before the folder is filled, as end() compares against it.
    before_ = fileBytes(file, existed_);
    if (!full())
        return true;
    const FullFolder how = makeFolderFull(folder, free_);
    if (how == FullFolder::kNone)
        return false;
    std::printf("full: %s\n", how == FullFolder::kTmpfs ? "tmpfs" : "size limit");
    return true;
}

void FullFolderWrite::end() const
{
    bool exists = false;
    const std::string after = fileBytes(file_, exists);
    // Existence is compared as well, because a missing file and an empty one both read as no
    // bytes.
    std::puts(exists == existed_ && after == before_ ? "unchanged" : "changed");
    if (DIR* entries = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != kFiller)
                std::printf("entry: %s\n", name.c_str());
        }
        ::closedir(entries);
    }
}

} // namespace qb::test
