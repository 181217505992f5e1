// A file descriptor closed by its owner.
#pragma once

#include <unistd.h>
#include <utility>

namespace qb::updater::detail {

// Copying is deleted, which rules out moving too, so ownership passes on only through release().
// That leaves -1 behind, which reset() and the destructor do not close.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1)
        : fd_(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

} // namespace qb::updater::detail
