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

// Trivially destructible, so no teardown order can leave it half destroyed: the lists live
// on the heap only while they hold something (a dlclose'd module leaks nothing).
template <class T> struct LazyList {
    std::vector<T>* items = nullptr;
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
    std::vector<Offer>& offers() { return offerList.get(); }
    std::vector<Timer>& timers() { return timerList.get(); }
    void trim()
    {
        offerList.trim();
        timerList.trim();
    }
};

constinit State gState;

State& state()
{
    return gState;
}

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

bool offered(State& s, IRunLoop* loop)
{
    return std::any_of(s.offers().begin(), s.offers().end(), [&](const Offer& o) { return o.loop == loop; });
}

void registerWaiting(State& s)
{
    IRunLoop* loop = serving(s);
    if (!loop)
        return;
    if (!s.timerList.items)
        return;
    for (Timer& t : *s.timerList.items)
        if (!t.loop && loop->registerTimer(t.handler, t.milliseconds) == kResultOk)
            t.loop = loop;
}

// Releases the module's loops at unload, after their timers are withdrawn.
class UnloadHook : public FObject {
public:
    ~UnloadHook() override { RunLoopRegistry::clear(); }
};
FObject* gUnloadHook = nullptr;

void ensureUnloadHook()
{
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
        IRunLoop* loop = it->loop;
        offers.erase(it);
        if (!offered(s, loop)) {
            for (Timer& t : s.timers())
                if (t.loop == loop) {
                    loop->unregisterTimer(t.handler);
                    t.loop = nullptr;
                }
        }
        loop->release();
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
    ITimerHandler* dropped = nullptr;
    {
        std::lock_guard guard(s.mutex);
        auto& timers = s.timers();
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

IRunLoop* RunLoopRegistry::servingLoop()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
    IRunLoop* loop = serving(s);
    s.trim();
    return loop;
}

int32 RunLoopRegistry::offerCount()
{
    State& s = state();
    std::lock_guard guard(s.mutex);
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

void RunLoopRegistry::clear()
{
    State& s = state();
    std::vector<Timer> timers;
    std::vector<Offer> offers;
    {
        std::lock_guard guard(s.mutex);
        timers.swap(s.timers());
        offers.swap(s.offers());
        for (Timer& t : timers)
            if (t.loop)
                t.loop->unregisterTimer(t.handler);
        s.trim();
    }
    for (Timer& t : timers)
        t.handler->release();
    for (Offer& o : offers)
        o.loop->release();
}

} // namespace Kolvarden
