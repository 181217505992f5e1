// Thread starts refused on the calling thread, where no limit of the system could be set so
// exactly: the test program's own qb::osal::detail::refusedThreadStart (RefusedThreadStarts.cpp,
// a source of every test program that includes this header) takes the place of the library's.
#pragma once

#include <cerrno>

namespace qb::test {

class RefusedThreadStarts {
public:
    // While this lives, the starts on the calling thread after the first `allowed` fail with
    // `error`, as at the user's process limit.
    explicit RefusedThreadStarts(int allowed = 0, int error = EAGAIN);
    ~RefusedThreadStarts();
    RefusedThreadStarts(const RefusedThreadStarts&) = delete;
    RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;

    // Starts refused so far.
    int refused() const;
};

} // namespace qb::test
