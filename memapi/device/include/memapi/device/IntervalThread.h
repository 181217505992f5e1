// Base of the memory server's worker threads: a loop that calls run(), then sleeps on the
// object's own event for the interval or until wake() is called.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "osal/CDQEvent.h"

namespace qb::mem {

class WorkerThreadHandle;

class IntervalThread {
public:
    IntervalThread(const IntervalThread&) = delete;
    IntervalThread& operator=(const IntervalThread&) = delete;
    // Stops the thread when a derived destructor has not done so.
    virtual ~IntervalThread();

    // The work of one pass. [own thread] once at start, then after every wake() and every
    // interval; when the threads are not started, the owner calls it.
    virtual void run() = 0;

    // [any-thread] Makes the thread run soon (harmless once stopped).
    void wake();
    // [any-thread] True once stop() has begun.
    bool stopping();
    // Prefix and address, unique per object in the process (diagnostics).
    const std::string& name() const { return name_; }
    bool threadStarted() const { return handle_ != nullptr; }
    // Why the thread that start() was to start does not run, in words for the user: "no
    // thread could be started for PURPOSE (the system's reason)"; empty while it runs, and
    // when no start was asked for. [any-thread]
    std::string startProblem() const;
    // Once more, the start that failed last; true when the thread runs now or none failed.
    // False once stop() has begun. [any-thread]
    bool retryStart();
    // True when called on this object's own thread. [any-thread]
    bool onThisThread() const;

protected:
    // intervalMs -1: wait for wake() only. The event is private to this process. purpose
    // names the thread to the user ("the device link's receive thread").
    IntervalThread(int32_t intervalMs, const char* prefix, const char* purpose,
        std::function<void(const char*, bool)> onThreadState = {});

    // Starts the thread; the most derived constructor calls it last. False when the thread
    // could not be created (startProblem() says why; the object then works only through
    // direct run() calls), or once stop() has begun.
    bool start();
    // Sets the stop flag, wakes the thread and waits for the current run() to return; no
    // run() follows. Idempotent. The first step of a derived destructor; never call it from
    // the thread itself.
    void stop();

    // Guards the stop flag; derived classes guard their own state with it too.
    std::mutex& lock() { return lock_; }
    // The stop flag; the caller holds lock().
    bool stoppingLocked() const { return stop_; }

private:
    static uint32_t threadProc(void* self);

    std::unique_ptr<WorkerThreadHandle> handle_;
    const int32_t interval_;
    const char* const prefix_;
    const char* const purpose_;
    std::atomic<int> startError_ { 0 }; // of the last start asked for
    std::mutex lock_;
    bool stop_ = false;
    CDQEvent event_;
    std::string name_;
    std::function<void(const char*, bool)> onThreadState_;
};

} // namespace qb::mem
