#pragma once
// The SDK's thread class as the host extension carries it: a named thread with a priority of
// 0..5 and a processor. run() is the thread's work in a subclass; its result is the exit
// code. On the thread, COM is initialised around run(), the name is given to the system, and
// at the end the thread's objects in every thread-local slot are released.
//
// Every thread is joined by its owner: a subclass whose run() uses its own members stops and
// joins in its own destructor; the base destructor joins as well (waiting for run() to end).
// Forced termination is not offered.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sdk/base/String.h"

namespace Kolvarden {

class FThread {
public:
    // The thread observer of the module, called with each thread object when it is made
    // (created true) and when it goes (false). [main-thread]
    using Observer = void (*)(FThread* thread, bool created);
    static void setObserver(Observer observer);

    // The name (8-bit, may be null) is given to the thread when it starts.
    explicit FThread(const char8* name = nullptr);
    virtual ~FThread();
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;

    // Stores the priority; without a thread true. Outside 0..5 false (the thread's priority
    // stays). Otherwise the system priority of the table is applied as far as the system
    // lets this process (lowering always works, raising needs a privilege). [any-thread]
    virtual bool setPriority(int32 priority);
    // Asks run() to end; the base has nothing to stop. [any-thread]
    virtual void requestStop() { }

    // Starts the thread once; false when it is already started or cannot be made.
    // [main-thread]
    bool start();
    // Stores the processor; without a thread false. -1: every processor of the process;
    // other negative values false; otherwise processor n % 32, only when the process may use
    // it. True when applied. [any-thread]
    bool setProcessor(int32 processor);
    // Waits up to ms (kWaitForever: no limit) for the thread to end and joins it; true when
    // it ended in time or was never started. [main-thread]
    static constexpr uint32 kWaitForever = 0xFFFFFFFF;
    bool join(uint32 ms = kWaitForever);
    // Forced termination is not offered: always false.
    bool terminate() { return false; }
    bool isCurrentThread() const;

    int32 priority() const { return priority_; }
    int32 processor() const { return processor_; }
    bool started() const { return started_; }
    // The system priority the table gave for the current priority (the process's class
    // decides the column); the value a thread applies.
    int32 systemPriority() const;
    // The system's id of the thread (0 before it ran).
    uint32 threadId() const;
    const String& name() const { return name_; }

    // Suspends the calling thread. [any-thread]
    static void sleep(uint32 ms);

    // The system priority for a thread priority 0..5 (0 outside), by whether the process
    // runs in the normal priority class.
    static int32 systemPriorityFor(int32 priority, bool normalClass);

protected:
    // The thread's work; its result is the exit code.
    virtual uint32 run() { return 0; }

private:
    void entry();
    bool applyPriority();
    bool applyProcessor();

    std::atomic<int32> priority_ { 2 };
    std::atomic<int32> processor_ { -1 };
    std::atomic<bool> started_ { false };
    std::thread thread_;
    uint32 threadId_ = 0;
    String name_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false; // start() applied the settings; run may begin
    bool finished_ = false;
    uint32 exitCode_ = 0;
};

} // namespace Kolvarden
