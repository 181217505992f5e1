/*
 * Connects timers and file descriptor handlers with the run loops that providers offer. Offers,
 * timers and watches share one state behind one mutex. A handler added while no loop is offered
 * waits with a null loop and is registered when an offer arrives. When a loop's last offer is
 * withdrawn, its handlers move to the next best loop or wait again. At unload a hook clears
 * everything.
 */
#include "sdk/vst/RunLoopRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "sdk/base/FObject.h"
#include "sdk/base/ModuleSingletons.h"

namespace Kolvarden {

namespace {

struct Offer {
    FUnknown* provider; // identity only
    RunLoopRegistry::Source source;
    IRunLoop* loop; // one reference per offer
};

struct Timer {
    ITimerHandler* handler; // one reference
    uint64 milliseconds;
    IRunLoop* loop; // where it is registered; null while waiting
};

struct Watch {
    IEventHandler* handler; // one reference
    int fd;
    IRunLoop* loop; // where it is registered; null while waiting
};

// Trivially destructible, so no teardown order can leave it half destroyed: the lists live
// on the heap only while they hold something (a dlclose'd module leaks nothing).
template <class T> struct LazyList {
    std::vector<T>* items = nullptr;
    // Creates the list if needed, even for a mere search, which is why callers finish with trim.
    std::vector<T>& get()
    {
        if (!items)
            items = new std::vector<T>;
        return *items;
    }
    void trim()
    {
        if (items && items->empty()) {
            delete items;
            items = nullptr;
        }
    }
};

struct State {
    std::mutex mutex;
    LazyList<Offer> offerList;
    LazyList<Timer> timerList;
    LazyList<Watch> watchList;
    std::vector<Offer>& offers() { return offerList.get(); }
    std::vector<Timer>& timers() { return timerList.get(); }
    std::vector<Watch>& watches() { return watchList.get(); }
    void trim()
    {
        offerList.trim();
        timerList.trim();
        watchList.trim();
    }
};

// Initialised at compile time, so the registry can already be used from other static constructors.
constinit State gState;

State& state()
{
    return gState;
}

// The offer with the lowest Source value wins, and the earliest one among equals. The loop is
// returned without an extra reference.
IRunLoop* serving(State& s)
{
    const Offer* best = nullptr;
    if (!s.offerList.items)
        return nullptr;
    for (const Offer& o : *s.offerList.items)
        if (!best || o.source < best->source)
            best = &o;
    return best ? best->loop : nullptr;
}

// Several providers may offer the same loop, so withdrawing one offer need not end the loop's
// service.
bool offered(State& s, IRunLoop* loop)
{
    return std::any_of(s.offers().begin(), s.offers().end(), [&](const Offer& o) { return o.loop == loop; });
}

// Takes up only entries without a loop; those already registered stay where they are, even if a
// better offer has come. A refused entry keeps its null loop and is tried again at the next offer
// or withdrawal. The mutex is held here, so a loop must not call back into the registry while
// registering.
void registerWaiting(State& s)
{
    IRunLoop* loop = serving(s);
    if (!loop)
        return;
    if (s.timerList.items)
        for (Timer& t : *s.timerList.items)
            if (!t.loop && loop->registerTimer(t.handler, t.milliseconds) == kResultOk)
                t.loop = loop;
    if (s.watchList.items)
        for (Watch& w : *s.watchList.items)
            if (!w.loop && loop->registerEventHandler(w.handler, w.fd) == kResultOk)
                w.loop = loop;
}

// Releases the module's loops at unload, after their timers are withdrawn.
class UnloadHook : public FObject {
public:
    ~UnloadHook() override { RunLoopRegistry::clear(); }
};
FObject* gUnloadHook = nullptr;

void ensureUnloadHook()
{
    // Called with the mutex held, so one hook is made at most. Once the singletons have been
    // released, a new hook would have nobody to destroy it.
    if (gUnloadHook || moduleSingletonsReleased())
        return;
    gUnloadHook = new UnloadHook;
    registerModuleSingleton(&gUnloadHook);
}

} // namespace

bool RunLoopRegistry::offer(FUnknown* provider, Source source)
{
    if (!provider)
        return false;
    IRunLoop* loop = nullptr;
    // Asked before locking, so the provider's code does not run under the mutex. The reference
    // this returns passes to the offer.
    if (provider->queryInterface(IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || !loop)
        return false;
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensureUnloadHook();
    s.offers().push_back({ provider, source, loop });
    registerWaiting(s);
    return true;
}

void RunLoopRegistry::withdraw(FUnknown* provider)
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    auto& offers = s.offers();
    auto it
        = std::find_if(offers.begin(), offers.end(), [&](const Offer& o) { return o.provider == provider; });
    if (it != offers.end()) {
        // Copied out because the erase below invalidates the iterator.
        IRunLoop* loop = it->loop;
        offers.erase(it);
        // If two providers offered the same loop, the first withdrawal leaves its handlers
        // registered and the second one removes them.
        if (!offered(s, loop)) {
            for (Timer& t : s.timers())
                if (t.loop == loop) {
                    loop->unregisterTimer(t.handler);
                    t.loop = nullptr;
                }
            for (Watch& w : s.watches())
                if (w.loop == loop) {
                    loop->unregisterEventHandler(w.handler);
                    w.loop = nullptr;
                }
        }
        // Only after the handlers are unregistered, since this may be the loop's last reference.
        loop->release();
        // The handlers just detached go to the best remaining loop, or wait if there is none.
        registerWaiting(s);
    }
    s.trim();
}

tresult RunLoopRegistry::addTimer(ITimerHandler* handler, uint64 milliseconds)
{
    if (!handler)
        return kInvalidArgument;
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensureUnloadHook();
    IRunLoop* loop = serving(s);
    // A loop's refusal goes back to the caller, with nothing stored and no reference taken.
    // Without a loop the timer is accepted and waits.
    if (loop && loop->registerTimer(handler, milliseconds) != kResultOk) {
        s.trim();
        return kResultFalse;
    }
    handler->addRef();
    s.timers().push_back({ handler, milliseconds, loop });
    return kResultOk;
}

void RunLoopRegistry::removeTimer(ITimerHandler* handler)
{
    State& s = state();
    // The handler is released after the lock is gone: its destructor may call the registry again,
    // and the mutex is not recursive.
    ITimerHandler* dropped = nullptr;
    {
        std::lock_guard guard(s.mutex);
        auto& timers = s.timers();
        // Removes one entry per call, so a handler added twice must be removed twice.
        auto it = std::find_if(
            timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; });
        if (it != timers.end()) {
            if (it->loop)
                it->loop->unregisterTimer(handler);
            dropped = it->handler;
            timers.erase(it);
        }
        s.trim();
    }
    if (dropped)
        dropped->release();
}

tresult RunLoopRegistry::addEventHandler(IEventHandler* handler, int fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensureUnloadHook();
    IRunLoop* loop = serving(s);
    // Same rule as for timers: refused means not stored, no loop means waiting.
    if (loop && loop->registerEventHandler(handler, fd) != kResultOk) {
        s.trim();
        return kResultFalse;
    }
    handler->addRef();
    s.watches().push_back({ handler, fd, loop });
    return kResultOk;
}

void RunLoopRegistry::removeEventHandler(IEventHandler* handler)
{
    State& s = state();
    // Carried out of the locked block for the same reason as in removeTimer.
    IEventHandler* dropped = nullptr;
    {
        std::lock_guard guard(s.mutex);
        auto& watches = s.watches();
        auto it = std::find_if(
            watches.begin(), watches.end(), [&](const Watch& w) { return w.handler == handler; });
        if (it != watches.end()) {
            if (it->loop)
                it->loop->unregisterEventHandler(handler);
            dropped = it->handler;
            watches.erase(it);
        }
        s.trim();
    }
    if (dropped)
        dropped->release();
}

IRunLoop* RunLoopRegistry::servingLoop()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    IRunLoop* loop = serving(s);
    s.trim();
    // The caller gets no reference of its own, so the pointer is dependable only while the loop's
    // offer stands.
    return loop;
}

int32 RunLoopRegistry::offerCount()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    // Reads the pointer directly, because offers() would allocate a list merely to count it.
    return s.offerList.items ? int32(s.offerList.items->size()) : 0;
}

int32 RunLoopRegistry::waitingTimerCount()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    if (!s.timerList.items)
        return 0;
    auto& timers = *s.timerList.items;
    return int32(std::count_if(timers.begin(), timers.end(), [](const Timer& t) { return !t.loop; }));
}

int32 RunLoopRegistry::timerCount()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    return s.timerList.items ? int32(s.timerList.items->size()) : 0;
}

int32 RunLoopRegistry::eventHandlerCount()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    return s.watchList.items ? int32(s.watchList.items->size()) : 0;
}

void RunLoopRegistry::clear()
{
    State& s = state();
    // The lists are moved into locals, so the registry is already empty when the references are
    // dropped outside the lock.
    std::vector<Timer> timers;
    std::vector<Watch> watches;
    std::vector<Offer> offers;
    {
        std::lock_guard guard(s.mutex);
        timers.swap(s.timers());
        watches.swap(s.watches());
        offers.swap(s.offers());
        // Unregistering comes before any release, while both loops and handlers are still
        // referenced.
        for (Timer& t : timers)
            if (t.loop)
                t.loop->unregisterTimer(t.handler);
        for (Watch& w : watches)
            if (w.loop)
                w.loop->unregisterEventHandler(w.handler);
        // The swaps left empty lists on the heap; this frees them, so nothing remains at unload.
        s.trim();
    }
    for (Timer& t : timers)
        t.handler->release();
    for (Watch& w : watches)
        w.handler->release();
    // Loops go last, after the handlers that were registered with them.
    for (Offer& o : offers)
        o.loop->release();
}

} // namespace Kolvarden
