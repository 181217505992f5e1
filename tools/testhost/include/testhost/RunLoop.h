#pragma once
// The host's run loop: timers and file-descriptor handlers, driven by whoever owns the loop
// (a test advancing a manual clock, or the program pumping in real time). Ticks that fall
// due in one pass are collected first and then delivered, so a handler unregistered during
// the pass may still get its tick (as with real hosts); handlers are held with a reference
// while registered or being called. Registration may come from any thread; ticks are
// delivered on the thread that runs the loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sdk/vst/IRunLoop.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

// Milliseconds on some monotonic scale.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t nowMs() const = 0;
};

class SteadyClock final : public Clock {
public:
    std::uint64_t nowMs() const override;
};

class ManualClock final : public Clock {
public:
    std::uint64_t nowMs() const override { return now_.load(); }
    void set(std::uint64_t ms) { now_.store(ms); }
    void advance(std::uint64_t ms) { now_.fetch_add(ms); }

private:
    std::atomic<std::uint64_t> now_ { 0 };
};

class RunLoop : public HostObject<Kolvarden::IRunLoop> {
public:
    // The clock must outlive the loop.
    explicit RunLoop(const Clock& clock);

    Kolvarden::tresult registerEventHandler(Kolvarden::IEventHandler* handler, int fd) override;
    Kolvarden::tresult unregisterEventHandler(Kolvarden::IEventHandler* handler) override;
    // kInvalidArgument for null or a handler already registered.
    Kolvarden::tresult registerTimer(
        Kolvarden::ITimerHandler* handler, Kolvarden::uint64 milliseconds) override;
    Kolvarden::tresult unregisterTimer(Kolvarden::ITimerHandler* handler) override;

    // Delivers every tick due by now; a timer late by several periods ticks once. Returns
    // the ticks delivered.
    int runDue();
    // Advances a manual clock step by step (at most stepMs at a time) and runs what falls due.
    int advance(ManualClock& clock, std::uint64_t ms, std::uint64_t stepMs = 1);
    // Runs in real time for ms, polling the registered descriptors; stops early when until()
    // answers true.
    int pumpFor(std::uint64_t ms, const std::function<bool()>& until = {});

    // Refuse further timer registrations (a host whose loop is out of timers).
    void setRefuseTimers(bool refuse) { refuseTimers_ = refuse; }
    int timerCount() const;
    int eventHandlerCount() const;
    // Whether none of the registered descriptors has anything to read now: what the handlers
    // were woken for has been handled.
    bool quiet() const;
    int ticksDelivered() const { return ticks_.load(); }
    // Releases by the plug-in that left only the host's own reference while some registration
    // of the plug-in was still in place.
    int releasesWhileRegistered() const { return releasedWhileRegistered_.load(); }
    int registrationsMade() const { return registrations_.load(); }
    // References the host itself holds (1 for the creator; holders such as HostApplication add
    // theirs), so that releases by the plug-in can be told apart.
    void addHostReferences(int delta) { hostReferences_ += delta; }

protected:
    ~RunLoop() override;
    void onReleased(Kolvarden::uint32 left) override;

private:
    struct Timer {
        Kolvarden::ITimerHandler* handler;
        std::uint64_t period;
        std::uint64_t due;
    };
    struct Watch {
        Kolvarden::IEventHandler* handler;
        int fd;
    };
    const Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<Timer> timers_;
    std::vector<Watch> watches_;
    std::atomic<bool> refuseTimers_ { false };
    std::atomic<int> ticks_ { 0 };
    std::atomic<int> releasedWhileRegistered_ { 0 };
    std::atomic<int> registrations_ { 0 };
    std::atomic<int> hostReferences_ { 1 };
};

} // namespace qb::testhost
