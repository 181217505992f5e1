// Driver objects taken out of use under a lock and let go once that lock is gone. Removing an
// observer from the USB driver waits for a driver callback in progress, and that callback may
// itself be waiting for the lock (a client reopening the device from a status callback), so
// no lock of the server may be held while it runs.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace qb::mem {

class DeferredRelease {
public:
    DeferredRelease() = default;
    DeferredRelease(const DeferredRelease&) = delete;
    DeferredRelease& operator=(const DeferredRelease&) = delete;
    // Runs what was added: declare it before the lock guard so that it runs after the unlock.
    ~DeferredRelease() { run(); }

    // `step` must not throw. [any-thread]
    void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Hands every step to `other`, to run there after its own.
    void moveTo(DeferredRelease& other)
    {
        for (auto& step : steps_)
            other.steps_.push_back(std::move(step));
        steps_.clear();
    }
    // Runs the steps in the order added, then forgets them. Call with no server lock held.
    void run()
    {
        std::vector<std::function<void()>> steps;
        steps.swap(steps_);
        for (auto& step : steps)
            step();
    }

private:
    std::vector<std::function<void()>> steps_;
};

} // namespace qb::mem
