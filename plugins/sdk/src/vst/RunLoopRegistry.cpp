#include "sdk/vst/RunLoopRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "sdk/base/FObject.h"
#include "sdk/base/ModuleSingletons.h"

namespace Kolvarden {

namespace {

struct Offer {
  FUnknown* provider;  // identity only
  RunLoopRegistry::Source source;
  IRunLoop* loop;  // one reference per offer
};

struct Timer {
  ITimerHandler* handler;  // one reference
  uint64 milliseconds;
  IRunLoop* loop;  // where it is registered; null while waiting
};

struct State {
  std::recursive_mutex mutex;
  std::vector<Offer> offers;
  std::vector<Timer> timers;
};

// Never destroyed: timers may stop during static teardown of other objects.
State& state() {
  static State* s = new State;
  return *s;
}

IRunLoop* serving(State& s) {
  const Offer* best = nullptr;
  for (const Offer& o : s.offers)
    if (!best || o.source < best->source) best = &o;
  return best ? best->loop : nullptr;
}

bool offered(State& s, IRunLoop* loop) {
  return std::any_of(s.offers.begin(), s.offers.end(), [&](const Offer& o) { return o.loop == loop; });
}

void registerWaiting(State& s) {
  IRunLoop* loop = serving(s);
  if (!loop) return;
  for (Timer& t : s.timers)
    if (!t.loop && loop->registerTimer(t.handler, t.milliseconds) == kResultOk) t.loop = loop;
}

// Releases the module's loops at unload, after their timers are withdrawn.
class UnloadHook : public FObject {
public:
  ~UnloadHook() override { RunLoopRegistry::clear(); }
};
FObject* gUnloadHook = nullptr;

void ensureUnloadHook() {
  if (gUnloadHook || moduleSingletonsReleased()) return;
  gUnloadHook = new UnloadHook;
  registerModuleSingleton(&gUnloadHook);
}

}  // namespace

bool RunLoopRegistry::offer(FUnknown* provider, Source source) {
  if (!provider) return false;
  IRunLoop* loop = nullptr;
  if (provider->queryInterface(IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || !loop) return false;
  State& s = state();
  std::lock_guard guard(s.mutex);
  ensureUnloadHook();
  s.offers.push_back({provider, source, loop});
  registerWaiting(s);
  return true;
}

void RunLoopRegistry::withdraw(FUnknown* provider) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  auto it = std::find_if(s.offers.begin(), s.offers.end(), [&](const Offer& o) { return o.provider == provider; });
  if (it == s.offers.end()) return;
  IRunLoop* loop = it->loop;
  s.offers.erase(it);
  if (!offered(s, loop)) {
    for (Timer& t : s.timers)
      if (t.loop == loop) {
        loop->unregisterTimer(t.handler);
        t.loop = nullptr;
      }
  }
  loop->release();
  registerWaiting(s);
}

tresult RunLoopRegistry::addTimer(ITimerHandler* handler, uint64 milliseconds) {
  if (!handler) return kInvalidArgument;
  State& s = state();
  std::lock_guard guard(s.mutex);
  IRunLoop* loop = serving(s);
  if (loop && loop->registerTimer(handler, milliseconds) != kResultOk) return kResultFalse;
  handler->addRef();
  s.timers.push_back({handler, milliseconds, loop});
  return kResultOk;
}

void RunLoopRegistry::removeTimer(ITimerHandler* handler) {
  State& s = state();
  ITimerHandler* dropped = nullptr;
  {
    std::lock_guard guard(s.mutex);
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it == s.timers.end()) return;
    if (it->loop) it->loop->unregisterTimer(handler);
    dropped = it->handler;
    s.timers.erase(it);
  }
  dropped->release();
}

IRunLoop* RunLoopRegistry::servingLoop() {
  State& s = state();
  std::lock_guard guard(s.mutex);
  return serving(s);
}

int32 RunLoopRegistry::offerCount() {
  State& s = state();
  std::lock_guard guard(s.mutex);
  return int32(s.offers.size());
}

int32 RunLoopRegistry::waitingTimerCount() {
  State& s = state();
  std::lock_guard guard(s.mutex);
  return int32(std::count_if(s.timers.begin(), s.timers.end(), [](const Timer& t) { return !t.loop; }));
}

int32 RunLoopRegistry::timerCount() {
  State& s = state();
  std::lock_guard guard(s.mutex);
  return int32(s.timers.size());
}

void RunLoopRegistry::clear() {
  State& s = state();
  std::vector<Timer> timers;
  std::vector<Offer> offers;
  {
    std::lock_guard guard(s.mutex);
    timers.swap(s.timers);
    offers.swap(s.offers);
    for (Timer& t : timers)
      if (t.loop) t.loop->unregisterTimer(t.handler);
  }
  for (Timer& t : timers) t.handler->release();
  for (Offer& o : offers) o.loop->release();
}

}  // namespace Kolvarden
