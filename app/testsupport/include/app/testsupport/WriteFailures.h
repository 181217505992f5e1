// Real write failures for the save tests, independent of who runs them.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

namespace qb::test {

// A folder without write permission while the object lives. Under root the calling thread also
// gives up its permission override meanwhile (capabilities are per thread), so the folder
// refuses root as it refuses anyone else.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
    bool dropped_ = false;
    __user_cap_data_struct saved_[2] {};
};

// A full disk as a writer meets it: files cannot grow beyond `bytes` while the object lives
// (writes past it fail with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    rlimit saved_ {};
    struct sigaction savedAction_ { };
};

} // namespace qb::test
