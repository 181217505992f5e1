#pragma once
// The toolkit's periodic timer. Each tick sends kMsgTimer to the target. It runs on the host's
// run loop (RunLoopRegistry); started while no loop is known, it ticks once one is.
// [main-thread]: ticks arrive on the thread that runs the host's loop.

#include "sdk/gui/CBaseObject.h"

namespace Kolvarden {

// The "timer fired" message; compare by address.
extern const char8* const kMsgTimer;

class CVSTGUITimer : public CBaseObject {
public:
    // Count 1, stopped. The target is not owned and must outlive the running timer.
    CVSTGUITimer(CBaseObject* target, int32 periodMs);
    // Stops the timer.
    ~CVSTGUITimer() override;

    // True when the timer now runs (also when it already ran); false when the loop refused it.
    virtual bool start();
    // False when it was not running.
    virtual bool stop();
    // False when unchanged. A running timer restarts with the new period (answers start()); a
    // stopped one keeps the period and stays stopped (answers true).
    virtual bool setPeriod(int32 periodMs);

    int32 getPeriod() const { return period_; }
    bool isRunning() const { return timerId_ != 0; }
    // A new id per start; 0 while stopped.
    uint32 timerId() const { return timerId_; }

    // The module's timer procedure: sends kMsgTimer for the first running timer with this id;
    // an id no running timer has (a stale tick) is ignored.
    static void timerProc(uint32 timerId);
    // Entries of the module-wide list of running timers.
    static int32 runningCount();

private:
    class Handler;
    int32 period_;
    CBaseObject* target_;
    uint32 timerId_ = 0;
    Handler* handler_ = nullptr;
};

} // namespace Kolvarden
