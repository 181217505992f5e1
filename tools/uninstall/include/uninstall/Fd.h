// An open file descriptor (of a folder, for the *at() calls, or of a file), closed with the
// object.
#pragma once

#include <unistd.h>
#include <utility>

namespace qb::uninstall {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // -1 when none is open.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace qb::uninstall
