/*
 * Makes writes fail for as long as an object lives, through a read-only folder or a cap on file
 * size. The destructors undo the change, so the objects belong in a narrow scope.
 */
#include "app/testsupport/WriteFailures.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb::test {

namespace {

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path)
    : path_(std::move(path))
{
    if (::chmod(path_.c_str(), 0555) != 0)
        return;
    if (::geteuid() == 0) {
        if (!capabilities(saved_, false))
            return;
        __user_cap_data_struct reduced[2] = { saved_[0], saved_[1] };
        // Root gets past mode 0555 through these capabilities. Only the effective set shrinks; the
        // permitted set stays, which lets the destructor raise them again.
        reduced[0].effective
            &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        if (!capabilities(reduced, true))
            return;
        dropped_ = true;
    }
    ok_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Comes before the chmod, which needs CAP_FOWNER if the folder belongs to another user.
    if (dropped_)
        capabilities(saved_, true);
    ::chmod(path_.c_str(), 0755);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    struct sigaction ignore { };
    // By default SIGXFSZ kills the process; ignored, the write fails with EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0 || ::sigaction(SIGXFSZ, &ignore, &savedAction_) != 0)
        return;
    rlimit limited = saved_;
    // The hard limit stays, so the old soft limit can be restored without privileges.
    limited.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (ok_)
        ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

} // namespace qb::test
