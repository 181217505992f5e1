#pragma once
// The host run loops this module knows and the timers and descriptor handlers it runs on them. Loops come
// from the factory's host context, the contexts given to initialize and the editors' plug frames; the first
// known loop of the earliest kind serves new timers and handlers. One added while no loop is known waits and
// is registered when one arrives; a loop that goes away takes its timers and handlers to the next known loop,
// or back to waiting. A loop is released only after every registration made on it has been withdrawn. Guarded
// by one lock; never calls a handler. [any-thread]

#include "sdk/base/FUnknown.h"
#include "sdk/vst/IRunLoop.h"

namespace Kolvarden {

class RunLoopRegistry {
public:
    enum Source : int32 { kFactoryContext, kInitializeContext, kPlugFrame, kSourceCount };

    // Keeps the run loop that provider answers (one reference); false when it offers none.
    // Each successful offer needs one withdraw of the same provider.
    static bool offer(FUnknown* provider, Source source);
    // Forgets one offer of provider; moves the timers away from a loop nobody offers any more.
    static void withdraw(FUnknown* provider);

    // Registers handler (one reference kept) on the serving loop, or keeps it waiting.
    // kResultFalse when the serving loop refuses it (nothing kept).
    static tresult addTimer(ITimerHandler* handler, uint64 milliseconds);
    // Unregisters and drops handler; unknown handlers are ignored.
    static void removeTimer(ITimerHandler* handler);
    // The same for a handler of a file descriptor (the GUI's window-system connection).
    static tresult addEventHandler(IEventHandler* handler, int fd);
    static void removeEventHandler(IEventHandler* handler);

    // The loop that serves new timers, or null (no reference added).
    static IRunLoop* servingLoop();
    static int32 offerCount();
    static int32 waitingTimerCount();
    static int32 timerCount();
    static int32 eventHandlerCount();

    // Withdraws every timer and offer; used at module unload.
    static void clear();
};

} // namespace Kolvarden
