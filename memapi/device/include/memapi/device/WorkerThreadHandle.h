// One operating-system thread of the memory server, listed in WorkerThreadRegistry while
// it exists.
#pragma once

#include <cstdint>
#include <memory>

#include "osal/DQTypes.h"

class CDQThread;

namespace qb::mem {

class WorkerThreadHandle {
public:
    // Starts procedure(argument) at once. When no thread can be created the handle stays
    // empty (started() false, error() the system's error number) and is not registered.
    WorkerThreadHandle(DQThreadProc procedure, void* argument);
    // stop(); never from the thread itself.
    ~WorkerThreadHandle();

    bool started() const { return thread_ != nullptr; }
    // 0 once started; else why no thread could be created (EAGAIN at the user's process
    // limit or without memory for its stack).
    int error() const { return error_; }
    bool running() const { return running_; }
    // Waits without limit for the procedure to return (the owner has asked it to stop
    // through its own flag), then clears the running flag. Threads are never terminated.
    void join();
    // join() when still running, then leaves the registry and drops the thread object.
    void stop();
    // 1 (lowest) to 5 (highest), recorded at start; nothing reads it.
    int priorityLevel() const { return priorityLevel_; }

private:
    std::unique_ptr<CDQThread> thread_;
    bool running_ = false;
    int error_ = 0;
    int priorityLevel_ = 3;
};

} // namespace qb::mem
