#pragma once
// The application's side of the device hand-over with the host extension. Whoever owns the
// mutex kSwitchMutexName owns the device. The switcher thread takes it (in steps of
// kSwitchWaitStepMs), then waits for the host side to set the request event
// kSwitchRequestEventName; it then hands the device over (handler->onRequested), releases
// the mutex, pauses kSwitchPauseMs and waits to take the device back. The host side sets the
// request, waits up to kSwitchHostWaitMs for the mutex, resets the request once it owns the
// device and releases the mutex when it is done with it.

#include "osal/DQTypes.h"

#include <atomic>
#include <string>

class CDQEvent;
class CDQMutex;
class CDQThread;
class CDQSwitcherHandler;

// Named objects shared by the application and the host extension (one user's processes).
inline constexpr const char* kSwitchRequestEventName = "com.orvane.qb318.event"; // automatic reset
inline constexpr const char* kSwitchMutexName = "com.orvane.qb318.async";
// The application's own hand-over event (automatic reset); see CMySwitchHandler.
inline constexpr const char* kSwitchHandOverEventName = "com.orvane.qb318.asyncevt";

inline constexpr std::uint32_t kSwitchWaitStepMs = 500; // mutex and request wait steps
inline constexpr std::uint32_t kSwitchPauseMs = 200; // pause after giving the device away
inline constexpr std::uint32_t kSwitchHostWaitMs = 3000; // the host side's wait for the mutex

class CDQSwitcherLow {
public:
    // Creates (or opens) the request event and the device mutex; nothing runs yet.
    CDQSwitcherLow();
    virtual ~CDQSwitcherLow(); // stop()
    CDQSwitcherLow(const CDQSwitcherLow&) = delete;
    CDQSwitcherLow& operator=(const CDQSwitcherLow&) = delete;

    // [main-thread] Takes ownership of handler (deleted by stop) and starts the switcher
    // thread. Call once. False when handler is null or no thread could be started (stop()
    // then only releases the objects; problem() says why), or when the switcher runs already
    // (handler deleted).
    bool start(CDQSwitcherHandler* handler);
    // [main-thread] Stops the thread and waits for it: within one wait step, plus a
    // hand-over when the application owns the device (onRequested runs once and the mutex is
    // released, afterRelease does not run). Then deletes the handler and the kernel objects.
    // Repeatable; later calls do nothing.
    void stop();

    // [main-thread] Why this switcher can never take the device, in words for the user: a
    // kernel object of the hand-over that could not be made or was refused (its path and
    // why), or no thread for it. Empty when nothing but another application keeps it away.
    std::string problem() const { return problem_; }

    // The switcher thread's procedure; parameter: the CDQSwitcherLow. Returns 0.
    static std::uint32_t threadProc(void* switcher);

private:
    void run();
    // Waits up to ms unless stop() is called meanwhile.
    void pause(std::uint32_t ms);

    CDQThread* thread_;
    CDQEvent* request_;
    CDQMutex* mutex_;
    CDQEvent* wake_; // unnamed: set by stop() to cut a pause short
    CDQSwitcherHandler* handler_ = nullptr;
    std::string problem_;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> done_ { false };
    std::atomic<bool> running_ { false };
};
