// The size-limit test's own fault: a program that treats a failed write as it should (the old
// file kept, the new one removed, the reason told) but never ignores SIGXFSZ, so that a write past
// the file-size limit ends it. The test must catch it, whatever its own parent did with the
// signal.
//   qb_size_limit_unguarded FILE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int failed(const std::string& target, int error)
{
    std::fprintf(
        stderr, "qb_size_limit_unguarded: cannot write %s: %s\n", target.c_str(), std::strerror(error));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qb_size_limit_unguarded FILE\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::string::size_type slash = target.rfind('/');
    std::string temp = (slash == std::string::npos ? "." : target.substr(0, slash)) + "/.unguarded-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failed(target, errno);
    // A write that crosses the limit is cut short; the next one fails.
    const std::vector<char> contents(64 * 1024, 'x');
    for (std::size_t done = 0; done < contents.size();) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temp.c_str());
            return failed(target, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(target, error);
    }
    return 0;
}
