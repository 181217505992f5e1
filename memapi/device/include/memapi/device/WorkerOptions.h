// How the device path's worker objects are run: by default on their own threads with the
// real clock. Tests pass a fake clock, or leave the threads unstarted and call the run
// operations themselves.
#pragma once

#include <functional>

namespace qb::mem {

class DeviceClock;

struct WorkerOptions {
    DeviceClock* clock = nullptr; // null: DeviceClock::system(); must outlive the objects
    bool startThreads = true; // false: no thread is started, run() is called by the owner
    // Called with the event prefix when a worker thread has started (true) and after it was
    // joined (false), on the thread that starts or stops it.
    std::function<void(const char* prefix, bool running)> onThreadState;
};

} // namespace qb::mem
