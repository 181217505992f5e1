// A FIFO that stands where a file is expected, watched while the code under test runs: should
// that code open it for reading, and so wait for a writer, a writer comes once a generous
// deadline has passed, and again until the watch ends. The test then fails instead of hanging.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qb::test {

class FifoWatch {
public:
    // Watches the FIFO at path (made by the caller).
    explicit FifoWatch(std::string path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Ends the watch; true when something waited on the FIFO past the deadline.
    bool finish();

private:
    void watch();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool waited_ = false;
    std::thread thread_;
};

} // namespace qb::test
