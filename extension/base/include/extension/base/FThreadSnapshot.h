#pragma once
// The threads of this process at one moment (up to 256), and the ones that appeared after
// it (up to 32). [any-thread]

#include <cstddef>
#include <vector>

#include "sdk/base/Types.h"

namespace Kolvarden {

class FThreadSnapshot {
public:
    static constexpr int32 kMaxThreads = 256;
    static constexpr int32 kMaxNewThreads = 32;

    // Lists the process's threads; their number, or -1 when they cannot be listed.
    int32 take();
    // Lists them again and keeps each id that was not in the snapshot (up to 32 in all);
    // the number of new threads, or -1.
    int32 collectNewThreads();
    const std::vector<uint32>& threads() const { return threads_; }
    const std::vector<uint32>& newThreads() const { return newThreads_; }
    // A handle to the index-th new thread: not available here, always 0.
    uint64 openNewThread(int32 index) const;

private:
    static bool list(std::vector<uint32>& ids, std::size_t limit);
    std::vector<uint32> threads_;
    std::vector<uint32> newThreads_;
};

} // namespace Kolvarden
