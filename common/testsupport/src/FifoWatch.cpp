/*
 * Keeps a reader of a fifo from waiting forever when no writer comes. A background thread sleeps
 * until finish() or for 20 seconds; after that it opens and closes the fifo for writing until
 * finish() sets done_. finish() joins the thread before it returns waited_, which says whether the
 * deadline passed.
 */
#include "testsupport/FifoWatch.h"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace qb::test {

namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

} // namespace

FifoWatch::FifoWatch(std::string path)
    : path_(std::move(path))
    , thread_([this] { watch(); })
{
}

FifoWatch::~FifoWatch()
{
    finish();
}

bool FifoWatch::finish()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return waited_;
}

void FifoWatch::watch()
{
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, kDeadline, [this] { return done_; }))
        return;
    waited_ = true;
    while (!done_) {
        // Released so that finish() can set done_ during the open.
        lock.unlock();
        // A writer that opens and closes again lets a waiting reader through to its end.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // With no reader there, the non-blocking open fails at once and the loop tries again.
        if (fd >= 0)
            ::close(fd);
        std::this_thread::yield();
        lock.lock();
    }
}

} // namespace qb::test
